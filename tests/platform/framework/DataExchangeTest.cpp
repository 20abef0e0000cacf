// Dialog data exchange in both directions, and a refused value.
#include "platform/framework/CDialog.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "tests/platform/framework/FrameworkFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Checks a dialog's data exchange in both directions: Init fills the controls from the value
// members, and UpdateData(true) reads them back. The sample dialog names its four controls in
// DoDataExchange, and the order of those calls counts, because a refused value ends the exchange
// and the controls listed after it leave their members unchanged.
class CSampleDialog : public CDialog {
public:
    CSampleDialog()
    {
        m_combo->addItems({QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")});
        SetControlId(m_count, 13155);
    }

    void DoDataExchange(CDataExchange& exchange) override
    {
        exchange.Text(m_name, m_nameValue);
        // Both limits are allowed values: the tests take 10 and refuse 0 and 11.
        exchange.Int(m_count, m_countValue, 1, 10);
        exchange.Check(m_check, m_checkValue);
        exchange.ComboText(m_combo, m_parityValue);
    }

    bool Init() { return OnInitDialog(); }

    // The dialog is the Qt parent of the controls and deletes them. These initialisers run before
    // the constructor body, which already uses m_combo and m_count.
    QLineEdit* m_name = new QLineEdit(this);
    QLineEdit* m_count = new QLineEdit(this);
    QCheckBox* m_check = new QCheckBox(this);
    QComboBox* m_combo = new QComboBox(this);
    // \xe4 is one Latin-1 byte, so the load has to convert from Latin-1 for the text to match.
    std::string m_nameValue = "COM\xe4";
    int m_countValue = 3;
    bool m_checkValue = true;
    std::string m_parityValue = "Odd";
};

TEST(DataExchangeTest, LoadsTheControlsAndTakesTheValuesBack)
{
    CSampleDialog dialog;
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.m_name->text(), QString::fromLatin1("COM\xe4"));
    EXPECT_EQ(dialog.m_count->text(), QStringLiteral("3"));
    EXPECT_TRUE(dialog.m_check->isChecked());
    EXPECT_EQ(dialog.m_combo->currentIndex(), 2);
    EXPECT_EQ(dialog.m_count->toolTip(), ResourceText(13155));

    dialog.m_name->setText(QStringLiteral("ttyUSB0"));
    // Blanks around a number do not make it invalid.
    dialog.m_count->setText(QStringLiteral(" 10 "));
    dialog.m_check->setChecked(false);
    dialog.m_combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_nameValue, "ttyUSB0");
    EXPECT_EQ(dialog.m_countValue, 10);
    EXPECT_FALSE(dialog.m_checkValue);
    EXPECT_EQ(dialog.m_parityValue, "Even");
}

TEST(DataExchangeTest, ARefusedValueStopsTheExchangeWithItsMessage)
{
    CMessageBoxRecorder boxes;
    CSampleDialog dialog;
    ASSERT_TRUE(dialog.Init());
    const struct {
        const char* m_text;
        const char* m_message;
    } kCases[] = {
        {"11", "Please enter an integer between 1 and 10."},
        {"0", "Please enter an integer between 1 and 10."},
        {"99999999999999999999", "Please enter an integer between 1 and 10."},
        {"x", "Please enter an integer."},
        {"", "Please enter an integer."},
        {"5x", "Please enter an integer."},
        {"-", "Please enter an integer."},
    };
    for (const auto& [text, message] : kCases) {
        SCOPED_TRACE(text);
        boxes.m_texts.clear();
        dialog.m_count->setText(QString::fromLatin1(text));
        // Unchecked so that an exchange running on past the refused count would turn m_checkValue
        // false.
        dialog.m_check->setChecked(false);
        EXPECT_FALSE(dialog.UpdateData(true));
        EXPECT_EQ(boxes.m_texts, std::vector<std::string>{message});
        // The member keeps 3 after each refusal, so the cases do not influence one another.
        EXPECT_EQ(dialog.m_countValue, 3);
        EXPECT_TRUE(dialog.m_checkValue); // the exchange stopped at the refused value
        // The refused text is selected as a whole; in the empty case both sides are empty.
        EXPECT_EQ(dialog.m_count->selectedText(), dialog.m_count->text());
    }
    // The count still holds "-" from the last case, so accept() meets a refused value and must not
    // end with Accepted.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

} // namespace
