// The view settings dialogs: what they show, what OK and Cancel return, what they refuse, and
// what the views do with the answers.
#include "platform/framework/ResourceTexts.h"
#include "tests/views/ViewsFixture.h"
#include "views/CColorPage.h"
#include "views/CDisplayFormatDlg.h"
#include "views/CDlgHostEcho.h"
#include "views/CViewColors.h"

#include "ui_ColorDlg.h"
#include "ui_DisplayFormatDlg.h"
#include "ui_HostEchoDlg.h"

#include <QColorDialog>

#include <optional>

namespace {

// Drives the modal dialogs without a user and checks both what they hand back and what the views
// make of it. A test sets up a CModalAnswers whose callback receives the dialog while DoModal is
// running, works its controls, and returns the result that ends it. The answerer therefore has to
// exist before the dialog opens. The plain tests open a dialog directly and read its members
// afterwards, while the fixture tests go through a view's command and also look at the document's
// updates and the shared colour table.
const char kCountRange[] = "Please enter an integer between 1 and 5000.";
const char kCharRange[] = "Please enter an integer between 0 and 255.";

// Counts the updates the document sends, and their hints.
class CUpdateCounter : public CView {
public:
    // Keeps the hint alone, in order of arrival, so a test can tell one update from two and a
    // missing update from one with the wrong hint.
    void OnUpdate(CView*, std::intptr_t hint, CObject*) override { m_hints.push_back(hint); }
    std::vector<std::intptr_t> m_hints;
};

TEST(HostEchoDialogTest, ANewTerminalsSettingsShowAsTheyAre)
{
    CModalAnswers answers([](QDialog& dialog) {
        auto& controls = static_cast<CDlgHostEcho&>(dialog).Controls();
        EXPECT_EQ(controls.count->text(), QStringLiteral("100"));
        EXPECT_EQ(controls.character->text(), QStringLiteral("0xD"));
        EXPECT_FALSE(controls.afterCount->isChecked());
        EXPECT_FALSE(controls.afterChar->isChecked());
        return static_cast<int>(QDialog::Rejected);
    });
    CDlgHostEcho dialog;
    EXPECT_EQ(dialog.DoModal(), CMessageBox::kIdCancel);
    EXPECT_EQ(answers.m_dialogs, 1);

    // The same dialog object is opened a second time, so the controls have to be filled from
    // m_settings at every DoModal and not just at construction.
    dialog.m_settings.m_char = 255;
    CModalAnswers shows255([](QDialog& dialog) {
        EXPECT_EQ(static_cast<CDlgHostEcho&>(dialog).Controls().character->text(),
                  QStringLiteral("0xFF"));
        return static_cast<int>(QDialog::Rejected);
    });
    dialog.DoModal();
}

TEST(HostEchoDialogTest, OkTakesValidValuesAndRefusesOthersWithTheFieldSelected)
{
    enum EField { kCount, kChar };
    // The character field takes C notation: "012" is octal, 1 * 8 + 2 = 10, and "0xd" is 13.
    // Leading blanks and trailing text are passed over, so "  13xyz" gives 13. The twenty nines
    // exceed 64 bits and must end in the range message instead of wrapping round to some value
    // that fits. Text without any number has a message of its own, which differs between the two
    // fields.
    const struct {
        EField m_field;
        const char* m_text;
        std::optional<int> m_value; // none: refused with the message
        const char* m_message;
    } kCases[] = {
        {kCount, "1", 1, nullptr},
        {kCount, "5000", 5000, nullptr},
        {kCount, "abc", {}, "Please enter an integer."},
        {kCount, "", {}, "Please enter an integer."},
        {kCount, "0", {}, kCountRange},
        {kCount, "5001", {}, kCountRange},
        {kChar, "10", 10, nullptr},
        {kChar, "012", 10, nullptr},
        {kChar, "0xd", 13, nullptr},
        {kChar, "  13xyz", 13, nullptr},
        {kChar, "0", 0, nullptr},
        {kChar, "0xFF", 255, nullptr},
        {kChar, "0x100", {}, kCharRange},
        {kChar, "-1", {}, kCharRange},
        {kChar, "99999999999999999999", {}, kCharRange},
        {kChar, "xyz", {}, "Please enter a valid number."},
        {kChar, "", {}, "Please enter a valid number."},
    };
    for (const auto& [field, text, value, message] : kCases) {
        SCOPED_TRACE(std::string(field == kCount ? "count " : "character ") + "\"" + text + "\"");
        // Collects the texts of the message boxes. It is made anew for each case, so the
        // comparison below sees that case's boxes alone.
        CMessageBoxLog boxes;
        CModalAnswers answers([&](QDialog& dialog) {
            auto& controls = static_cast<CDlgHostEcho&>(dialog).Controls();
            // One box is ticked and the other left alone, so the two flags checked at the end
            // would show it if they were exchanged.
            controls.afterCount->setChecked(true);
            QLineEdit* edit = field == kCount ? controls.count : controls.character;
            edit->setText(QString::fromLatin1(text));
            controls.okButton->click();
            if (message) {
                // The refused click must leave the dialog open, which shows here as a result that
                // is not yet Accepted.
                EXPECT_NE(dialog.result(), QDialog::Accepted);
                // focusWidget() names the child that has or would get the focus within the dialog,
                // so this holds even when the window is not the active one.
                EXPECT_EQ(dialog.focusWidget(), edit);
                // For the empty texts both sides are empty, so only the focus check above tells
                // anything there.
                EXPECT_EQ(edit->selectedText(), edit->text());
                // A valid value lets the dialog close.
                edit->setText(QStringLiteral("7"));
                controls.okButton->click();
            }
            return dialog.result();
        });
        CDlgHostEcho dialog;
        ASSERT_EQ(dialog.DoModal(), CMessageBox::kIdOk);
        // A refused text brings exactly one message and a valid one none. The later click with 7
        // must not add another.
        EXPECT_EQ(boxes.m_texts,
                  message ? std::vector<std::string>{message} : std::vector<std::string>{});
        // 7 lies in both ranges, 1 to 5000 and 0 to 255, so a single replacement serves either
        // field, and a refused case ends with 7 stored.
        const int expected = value.value_or(7);
        EXPECT_EQ(field == kCount ? dialog.m_settings.m_count : dialog.m_settings.m_char, expected);
        EXPECT_TRUE(dialog.m_settings.m_bAfterCount);
        EXPECT_FALSE(dialog.m_settings.m_bAfterChar);
    }
}

TEST(DisplayFormatDialogTest, EachFormatChecksItsButtonAndOkReturnsIt)
{
    // The fourth button's id is 1112, not 1109, so a format cannot be turned into an id by adding
    // it to 1106.
    const struct {
        int m_format;
        unsigned m_checkedId;
        int m_returned;
    } kCases[] = {
        {0, 1106, 0},
        {1, 1107, 1},
        {2, 1108, 2},
        {3, 1112, 3},
        // A format the dialog has none of shows and returns the first.
        {-1, 1106, 0},
        {4, 1106, 0},
        {1000, 1106, 0},
    };
    for (const auto& [format, checkedId, returned] : kCases) {
        SCOPED_TRACE(format);
        CModalAnswers answers([&](QDialog& dialog) {
            auto& controls = static_cast<CDisplayFormatDlg&>(dialog).Controls();
            // The count is needed because the id check runs only for a checked button: with none
            // checked, the loop alone would pass.
            int checked = 0;
            for (const QRadioButton* button : controls.formatGroup->findChildren<QRadioButton*>())
                if (button->isChecked()) {
                    ++checked;
                    EXPECT_EQ(ControlId(button), checkedId);
                }
            EXPECT_EQ(checked, 1);
            EXPECT_FALSE(controls.codepage->isEnabled());
            EXPECT_EQ(controls.codepage->count(), 0);
            // OK is pressed with no button touched, so the value returned comes from the button
            // chosen at opening. Format 1000 checks 1106 and therefore returns 0.
            controls.okButton->click();
            return dialog.result();
        });
        CDisplayFormatDlg dialog;
        dialog.m_nControlFormat = format;
        ASSERT_EQ(dialog.DoModal(), CMessageBox::kIdOk);
        EXPECT_EQ(dialog.m_nControlFormat, returned);
    }
}

TEST(DisplayFormatDialogTest, TheCheckBoxesGoBothWays)
{
    // The two boxes start with opposite values and are both flipped, so a mix-up between them
    // fails in either round, on the way in or on the way out.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        CModalAnswers answers([&](QDialog& dialog) {
            auto& controls = static_cast<CDisplayFormatDlg&>(dialog).Controls();
            EXPECT_EQ(controls.crToCrLf->isChecked(), before);
            EXPECT_EQ(controls.maskTo7Bit->isChecked(), !before);
            controls.crToCrLf->setChecked(!before);
            controls.maskTo7Bit->setChecked(before);
            controls.formatName->setChecked(true);
            controls.okButton->click();
            return dialog.result();
        });
        CDisplayFormatDlg dialog;
        dialog.m_bCrToCrLf = before;
        dialog.m_bMaskTo7Bit = !before;
        ASSERT_EQ(dialog.DoModal(), CMessageBox::kIdOk);
        EXPECT_EQ(dialog.m_bCrToCrLf, !before);
        EXPECT_EQ(dialog.m_bMaskTo7Bit, before);
        EXPECT_EQ(dialog.m_nControlFormat, 2);
    }
}

// The counter is registered as one more view of the document. It has to be taken out in the
// destructor, because m_counter is destroyed before the base fixture's m_doc, which would
// otherwise be left with a pointer to a dead view.
class ViewDialogsTest : public ViewsTest {
protected:
    ViewDialogsTest() { m_doc.AddView(&m_counter); }
    ~ViewDialogsTest() override { m_doc.RemoveView(&m_counter); }

    CUpdateCounter m_counter;
};

TEST_F(ViewDialogsTest, DisplayFormatsOkUpdatesEveryViewAndCancelNone)
{
    Receive("A\r");
    // Cancel comes first because OK changes the line view for good. In this order the Cancel round
    // still finds the start values: caret form, no mask, and CR to CR LF on.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Drops the hints of the received text and of the round before, leaving those the command
        // causes.
        m_counter.m_hints.clear();
        CModalAnswers answers([&](QDialog& dialog) {
            auto& controls = static_cast<CDisplayFormatDlg&>(dialog).Controls();
            // All three settings are changed in both rounds, so Cancel has real edits to throw
            // away.
            controls.formatHex->setChecked(true);
            controls.maskTo7Bit->setChecked(true);
            controls.crToCrLf->setChecked(false);
            (ok ? controls.okButton : controls.cancelButton)->click();
            return dialog.result();
        });
        m_line->OnDisplayFormats();
        EXPECT_EQ(answers.m_dialogs, 1);
        EXPECT_EQ(m_counter.m_hints,
                  ok ? std::vector<std::intptr_t>{kHintDataChanged} : std::vector<std::intptr_t>{});
        EXPECT_EQ(m_line->GetControlFormat(), ok ? FMT_HEX : FMT_CARET);
        EXPECT_EQ(m_line->IsMaskTo7Bit(), ok);
        EXPECT_EQ(m_line->IsCrToCrLf(), !ok);
        EXPECT_EQ(LineText(*m_line, 0), ok ? QStringLiteral("A\\x0D") : QStringLiteral("A^M"));
    }
    // Only the view the command ran in changed.
    EXPECT_EQ(m_hex->GetControlFormat(), FMT_CARET);
}

// The colour the button shows in its middle.
std::uint32_t Swatch(CColorButton& button)
{
    // Renders the button and reads a pixel, so this tests the painting and not the stored value.
    // The centre is taken from the image because its size in pixels can differ from the widget's
    // on a scaled display.
    const QImage image = button.grab().toImage();
    return CViewColors::FromQColor(image.pixelColor(image.rect().center()));
}

TEST_F(ViewDialogsTest, ColorsShowTheCurrentOnesAndResetShowsTheResetTableAtOnce)
{
    // Three colours get values of their own, so the buttons must be showing the current table and
    // not built-in colours. The table has to be in place before the dialog opens.
    CViewColors current;
    current.m_rx = 0x102030;
    current.m_rxControl = 0x405060;
    current.m_background = 0xF0F0E0;
    CViewColors::Current() = current;
    const CViewColors reset = CColorPage::ResetColors();
    // The reset table is not the start-up one: transmitted control characters start as 0x000080
    // but reset to 0x5050C0.
    EXPECT_EQ(reset.m_txControl, 0x5050C0u);

    CModalAnswers answers([&](QDialog& dialog) {
        auto& controls = static_cast<CColorPage&>(dialog).Controls();
        const std::pair<CColorButton*, std::pair<std::uint32_t, std::uint32_t>> kButtons[] = {
            {controls.rxButton, {current.m_rx, reset.m_rx}},
            {controls.rxControlButton, {current.m_rxControl, reset.m_rxControl}},
            {controls.txButton, {current.m_tx, reset.m_tx}},
            {controls.txControlButton, {current.m_txControl, reset.m_txControl}},
            {controls.backgroundButton, {current.m_background, reset.m_background}},
            {controls.defaultColorButton, {current.m_defaultColor, reset.m_defaultColor}},
            {controls.selectButton, {current.m_select, reset.m_select}},
        };
        // GetColor() and the painted pixel are checked apart, since a button could take a colour
        // without repainting.
        for (const auto& [button, colors] : kButtons) {
            EXPECT_EQ(button->GetColor(), colors.first) << ControlId(button);
            EXPECT_EQ(Swatch(*button), colors.first) << ControlId(button);
        }
        controls.resetButton->click();
        // Reset only changes what the buttons show; the dialog stays open, and the Cancel below
        // must discard the reset colours.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        for (const auto& [button, colors] : kButtons) {
            EXPECT_EQ(button->GetColor(), colors.second) << ControlId(button);
            EXPECT_EQ(Swatch(*button), colors.second) << ControlId(button);
        }
        controls.cancelButton->click();
        return dialog.result();
    });
    m_counter.m_hints.clear();
    m_line->OnColors();
    EXPECT_EQ(answers.m_dialogs, 1);
    EXPECT_EQ(CViewColors::Current().m_rx, current.m_rx);
    EXPECT_EQ(CViewColors::Current().m_txControl, current.m_txControl);
    EXPECT_EQ(CViewColors::Current().m_background, current.m_background);
    EXPECT_TRUE(m_counter.m_hints.empty());
}

TEST_F(ViewDialogsTest, ColorsOkKeepsRedRedAndTakesAChosenColor)
{
    // The transmitted colour is red at start-up: 0x0000FF, red in the low byte.
    ASSERT_EQ(CViewColors::Current().m_tx, 0x0000FFu);
    // One callback answers both dialogs. Clicking the colour button opens the chooser while the
    // page is still running, so the callback is entered a second time from within its own click()
    // call, and the cast tells the two apart.
    CModalAnswers answers([&](QDialog& dialog) {
        if (auto* chooser = qobject_cast<QColorDialog*>(&dialog)) {
            chooser->setCurrentColor(QColor(0, 128, 255));
            return static_cast<int>(QDialog::Accepted);
        }
        auto& controls = static_cast<CColorPage&>(dialog).Controls();
        EXPECT_EQ(CViewColors::ToQColor(Swatch(*controls.txButton)), QColor(Qt::red));
        controls.rxButton->click();
        controls.okButton->click();
        return dialog.result();
    });
    m_counter.m_hints.clear();
    m_line->OnColors();
    EXPECT_EQ(answers.m_dialogs, 2);
    // The untouched colour passes through the page and back unchanged; red and blue exchanged on
    // the way would give 0xFF0000.
    EXPECT_EQ(CViewColors::Current().m_tx, 0x0000FFu);
    // QColor(0, 128, 255) has blue 0xFF in the high byte, green 0x80 in the middle and red 0x00 in
    // the low byte.
    EXPECT_EQ(CViewColors::Current().m_rx, 0xFF8000u);
    EXPECT_EQ(m_counter.m_hints, std::vector<std::intptr_t>{kHintDataChanged});
}

} // namespace
