// The string editing sheet and the command setup on their working copies: tabs and their
// activation, the page buttons, reading and importing files, and Cancel.
#include "platform/framework/CMessageBox.h"
#include "resources/ResourceIds.h"
#include "strings/CStringStoreCmdCenter.h"
#include "strings/CStringStores.h"
#include "strings/gui/CCommandCenter.h"
#include "strings/gui/CCommandSetup.h"
#include "strings/gui/CStringPropPage.h"
#include "strings/gui/CStringSheet.h"
#include "strings/gui/CStringsDlg.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/GuiWait.h"

#include "ui_CommandSetupDlg.h"
#include "ui_StringPropPage.h"
#include "ui_StringsDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Column of the page's table that holds a string's text; column 0 holds the key names.
constexpr int kStringColumn = 2;

// Groups titled as given, each with a string so that none is empty; the one at current is
// current.
void Fill(CStringStores& groups, std::initializer_list<const char*> titles, int current)
{
    groups.RemoveAll();
    for (const char* title : titles) {
        auto group = std::make_unique<CStringStore>();
        group->SetTitle(title);
        // The text names its group, as "from Modem" for the title Modem, so a string that lands in
        // the wrong group shows. Index 5 is row 3 of a page's table, because the table starts at
        // string index 2.
        group->SetString(5, std::string("from ") + title);
        groups.Add(std::move(group));
    }
    groups.Normalize();
    // Select goes by identifier text, so it comes after the groups are in the set and normalized.
    // current counts from 0 and must lie within titles.
    groups.Select(groups.GetAt(current).GetGuidText());
}

// The texts as the tab bar holds them, with an ampersand doubled, since Qt takes a single one as
// the mark of a shortcut key. They therefore differ from the group's title: "R&D" reads "R&&D"
// here.
std::vector<std::string> TabTitles(const CStringSheet& sheet)
{
    std::vector<std::string> titles;
    for (int index = 0; index < sheet.count(); ++index)
        titles.push_back(sheet.tabText(index).toStdString());
    return titles;
}

// The dialogs are modal, so a test queues what is to happen in m_script before it opens one. Each
// action ends by closing its dialog through OK, Cancel or reject; without that DoModal would not
// return to the test.
class StringSheetTest : public ::testing::Test {
protected:
    // Runs the dialog on the groups with the action on it; the dialog's answer.
    int Run(CStringsDlg& dialog, const std::function<void(CStringsDlg&)>& action)
    {
        // Queued before DoModal, which blocks until the dialog closes. The action is captured by
        // value, the dialog by reference, as it outlives the call.
        m_script.Then([&dialog, action](QWidget*) { action(dialog); });
        return dialog.DoModal();
    }
    // Asks the sheet anew at each use, because a tab change, a deletion or a read file can put
    // another page in front. A page kept from before could be the wrong one, or gone.
    static CStringPropPage& Active(CStringsDlg& dialog) { return *dialog.GetSheet().ActivePage(); }

    CTempDir m_dir;
    CModalScript m_script;
};

// Follows one working copy through edits, tab changes, a new page and a deletion up to OK. The
// steps build on each other: the later expectations on "Lab" and "ATZ" need the edits made at the
// start.
TEST_F(StringSheetTest, ATabPerGroupAndEditsLandInThePageLeft)
{
    CStringStores groups;
    // The middle group is current, so the sheet has to open on a page other than its first, and
    // page 0 is still without controls when the action starts.
    Fill(groups, {"Modem", "R&D", "Scanner"}, 1);
    CStringsDlg dialog(groups);
    const int answer = Run(dialog, [](CStringsDlg& shown) {
        CStringSheet& sheet = shown.GetSheet();
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::string>{"Modem", "R&&D", "Scanner"}));
        EXPECT_EQ(sheet.currentIndex(), 1);
        // Only the pages shown so far have their controls.
        EXPECT_FALSE(sheet.Page(0)->IsBuilt());
        EXPECT_EQ(Active(shown).Controls().guid->text().toStdString(),
                  shown.GetWorkingCopy().GetAt(1).GetGuidText());
        // Row and string index differ by two: row 3 is index 5 and is named F5, row 11 is index 13
        // and is named S1.
        EXPECT_EQ(Active(shown).Controls().strings->item(3, 0)->text(), QStringLiteral("F5"));
        EXPECT_EQ(Active(shown).Controls().strings->item(11, 0)->text(), QStringLiteral("S1"));

        // Raw line ends and characters beyond one byte do not go in.
        QLineEdit* title = Active(shown).Controls().title;
        // insert checks the resulting text as typing would. Each of the two is refused as a whole:
        // of "a\nb" not even the letters stay, and the title is still "R&D".
        title->insert(QString::fromUtf8("\u20AC"));
        title->insert(QStringLiteral("a\nb"));
        EXPECT_EQ(title->text(), QStringLiteral("R&D"));
        Active(shown).Controls().title->setText(QStringLiteral("Lab"));
        // The port box lists the ports of a fresh scan when it opens and keeps what was typed.
        QComboBox* port = Active(shown).Controls().port;
        // An entry that no scan would give. If it is missing once the popup is open, the list was
        // rebuilt and not just added to; the typed text, set before the popup, has to survive that
        // rebuild.
        port->addItem(QStringLiteral("gone"));
        port->setEditText(QStringLiteral("ttyUSB7"));
        port->showPopup();
        EXPECT_LT(port->findText(QStringLiteral("gone")), 0);
        port->hidePopup();
        EXPECT_EQ(port->currentText(), QStringLiteral("ttyUSB7"));
        Active(shown).Controls().strings->item(3, kStringColumn)->setText(QStringLiteral("ATZ"));
        // The tab change is what carries the controls of page 1 into group 1 of the working copy
        // and makes group 2 current. Until then the edits live in the controls.
        sheet.setCurrentIndex(2);
        // A reference, not a snapshot, so the checks further down see the later changes to the
        // groups as well.
        CStringStores& copy = shown.GetWorkingCopy();
        EXPECT_EQ(copy.GetAt(1).GetTitle(), "Lab");
        EXPECT_EQ(copy.GetAt(1).GetPort(), "ttyUSB7");
        EXPECT_EQ(copy.GetAt(1).GetString(5), "ATZ");
        // By now the sheet's index may already be 2. Storing the controls under that index would
        // overwrite Scanner with "Lab".
        EXPECT_EQ(copy.GetAt(2).GetTitle(), "Scanner") << "not the page entered";
        EXPECT_EQ(copy.GetCurrentTitle(), "Scanner");
        // The active tab is marked with the highlight colour. An invalid colour on tab 1 means
        // that it has none of its own, so the mark was taken off when the page was left.
        EXPECT_EQ(sheet.tabBar()->tabTextColor(2), sheet.palette().color(QPalette::Highlight));
        EXPECT_FALSE(sheet.tabBar()->tabTextColor(1).isValid());
        EXPECT_EQ(sheet.tabText(1), QStringLiteral("R&&D")) << "until it is entered again";
        sheet.setCurrentIndex(1);
        EXPECT_EQ(sheet.tabText(1), QStringLiteral("Lab"));

        // New Page: a tab titled from its position, active, its group current.
        shown.Controls().newPage->click();
        EXPECT_EQ(sheet.count(), 4);
        EXPECT_EQ(sheet.currentIndex(), 3);
        // The number is the index plus one in three digits: index 3 gives "004".
        EXPECT_EQ(sheet.tabText(3), QStringLiteral("004"));
        EXPECT_EQ(copy.GetCurrentTitle(), "004");
        // Delete Page: the tab the sheet shows instead becomes current.
        sheet.setCurrentIndex(0);
        shown.Controls().deletePage->click();
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::string>{"Lab", "Scanner", "004"}));
        EXPECT_EQ(copy.GetCount(), 3);
        // Compared by identifier, so the test does not depend on which neighbour the sheet picks
        // after the deletion.
        EXPECT_EQ(copy.GetCurrentGuid(), sheet.ActivePage()->GetGuid());
        // Typed into a page and confirmed without leaving it.
        Active(shown).Controls().title->setText(QStringLiteral("last"));
        shown.Controls().okButton->click();
    });
    EXPECT_EQ(answer, CMessageBox::kIdOk);
    const CStringStores& result = dialog.GetWorkingCopy();
    ASSERT_EQ(result.GetCount(), 3);
    EXPECT_EQ(result.GetCurrentTitle(), "last");
    // The string was typed while its group stood at index 1. The deletion of Modem moved the group
    // to index 0, and the text moved with it.
    EXPECT_EQ(result.GetAt(0).GetString(5), "ATZ");
    EXPECT_EQ(groups.GetCount(), 3) << "the caller's groups stay until it takes the copy";
    EXPECT_EQ(groups.GetAt(0).GetTitle(), "Modem");
}

TEST_F(StringSheetTest, OnePageIsNeverDeletedAndWithoutACurrentGroupTheFirstPageShows)
{
    CStringStores groups;
    Fill(groups, {"only"}, 0);
    CStringsDlg single(groups);
    Run(single, [](CStringsDlg& shown) {
        // With a single page the button leaves both the tab and its group in place, so the sheet
        // keeps a page to show.
        shown.Controls().deletePage->click();
        EXPECT_EQ(shown.GetSheet().count(), 1);
        EXPECT_EQ(shown.GetWorkingCopy().GetCount(), 1);
        shown.reject();
    });

    // A current text that names no group, as a hand-edited setting leaves it.
    CStringStores orphan;
    Fill(orphan, {"a", "b", "c"}, 2);
    // Deletes the current group directly in the set. The set keeps the old current text and does
    // not move to a neighbour, which gives the state wanted here; the next line makes sure of it.
    orphan.Delete(orphan.GetAt(2).GetGuidText());
    ASSERT_EQ(orphan.GetCurrent(), nullptr);
    CStringsDlg first(orphan);
    Run(first, [](CStringsDlg& shown) {
        EXPECT_EQ(shown.GetSheet().currentIndex(), 0);
        // The sheet does not just show page 0, it also makes that group current in the working
        // copy.
        EXPECT_EQ(shown.GetWorkingCopy().GetCurrentTitle(), "a");
        shown.reject();
    });
}

// Import adds a file's groups to the pages, while reading with overwrite replaces them. The test
// goes through both with good, empty and unreadable files, and then checks that Cancel leaves the
// caller's groups alone.
TEST_F(StringSheetTest, ReadAndImportShowWhatWasReadAndCancelDropsIt)
{
    CStringStores groups;
    Fill(groups, {"Modem", "Scanner"}, 0);
    const std::string own = m_dir.File("own.kos");
    const std::string empty = m_dir.File("empty.kos");
    const std::string plain = m_dir.File("plain.kos");
    ASSERT_TRUE(groups.WriteFile(own, CStringStores::EWriteMode::AllGroups));
    CStringStores emptyGroups;
    emptyGroups.Normalize();
    // The new group gets a title and no strings, which still counts as empty when the file is
    // imported.
    emptyGroups.AddNew();
    ASSERT_TRUE(emptyGroups.WriteFile(empty, CStringStores::EWriteMode::AllGroups));
    // A proper group line, but without the header line a string file starts with. The stream is a
    // temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(plain) << "Group01Title   =\tno header\n";

    // One prepared answer, for the one message box expected: the refusal of the file without a
    // header.
    CBoxAnswers answers({CMessageBox::kIdOk});
    CStringsDlg dialog(groups);
    const int answer = Run(dialog, [&](CStringsDlg& shown) {
        CStringSheet& sheet = shown.GetSheet();
        CStringStores& copy = shown.GetWorkingCopy();
        // The choice is queued before the click, because the click opens the file dialog and does
        // not return until that is answered.
        m_script.Then(ChooseFile(empty));
        shown.Controls().importButton->click();
        EXPECT_EQ(sheet.count(), 2) << "empty groups add no page";

        m_script.Then(ChooseFile(own));
        shown.Controls().importButton->click();
        ASSERT_EQ(sheet.count(), 4);
        EXPECT_EQ(TabTitles(sheet),
                  (std::vector<std::string>{"Modem", "Scanner", "Modem", "Scanner"}));
        EXPECT_NE(copy.GetAt(2).GetGuidText(), copy.GetAt(0).GetGuidText()) << "new identifiers";
        // The last imported group is shown and becomes current: two pages and two more give index
        // 3.
        EXPECT_EQ(sheet.currentIndex(), 3);
        EXPECT_EQ(copy.GetCurrentGuid(), copy.GetAt(3).GetGuidText());

        // A file that is no string file changes nothing, also not the page being edited.
        Active(shown).Controls().title->setText(QStringLiteral("edited"));
        m_script.Then(ChooseFile(plain));
        shown.Controls().readOverwrite->click();
        // A count of one also shows that the two imports before raised no box.
        EXPECT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(sheet.count(), 4);
        EXPECT_EQ(Active(shown).Controls().title->text(), QStringLiteral("edited"));

        m_script.Then(ChooseFile(own));
        shown.Controls().readOverwrite->click();
        // The four pages give way to the two of the file, and the title "edited" goes with them.
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::string>{"Modem", "Scanner"}));
        EXPECT_EQ(sheet.currentIndex(), 1);
        EXPECT_EQ(copy.GetCurrentTitle(), "Scanner");
        // Unlike an import, overwriting keeps the identifiers of the file, so the group has the
        // same one as in the caller's set.
        EXPECT_EQ(copy.GetCurrentGuid(), groups.GetAt(1).GetGuidText());
        // A rebuild while the active page holds edits drops them cleanly.
        Active(shown).Controls().strings->item(0, kStringColumn)->setText(QStringLiteral("x"));
        m_script.Then(ChooseFile(own));
        shown.Controls().readOverwrite->click();
        // Row 0 is string index 2, which the file leaves empty. An "x" here would mean that the
        // old page had stored its controls into the group just read.
        EXPECT_EQ(copy.GetAt(1).GetString(2), "");
        shown.Controls().cancelButton->click();
    });
    EXPECT_EQ(answer, CMessageBox::kIdCancel);
    EXPECT_EQ(groups.GetCount(), 2);
    EXPECT_NE(answers.Asked().front().text.find(plain), std::string::npos);
}

// Opens the setup twice on the same data: first to read a file and cancel, then to edit cells and
// confirm. The dialog's list changes at once, the data after OK.
TEST_F(StringSheetTest, CommandSetupShowsEmptyLabelsAndCancelDropsAFileRead)
{
    CStringStoreCmdCenter data;
    data.SetCommand(1, "AT");
    const std::string file = m_dir.File("commands.kos");
    CStringStoreCmdCenter other;
    other.SetCommand(1, "from file");
    ASSERT_TRUE(other.WriteFile(file));
    QWidget owner;
    CCommandCenter* window = new CCommandCenter(&owner, data);

    m_script.Then([&](QWidget* shown) {
        auto* setup = qobject_cast<CCommandSetup*>(shown);
        ASSERT_NE(setup, nullptr);
        QTableWidget* list = setup->Controls().commandList;
        // The table's rows are the entry numbers, without the offset of the string pages: row 1 is
        // entry 1.
        EXPECT_EQ(list->item(1, CCommandSetup::kLabelColumn)->text(), QStringLiteral("Empty"));
        EXPECT_EQ(list->item(1, CCommandSetup::kCommandColumn)->text(), QStringLiteral("AT"));
        m_script.Then(ChooseFile(file));
        setup->Controls().fromFile->click();
        EXPECT_EQ(list->item(1, CCommandSetup::kCommandColumn)->text(),
                  QStringLiteral("from file"));
        setup->Controls().cancelButton->click();
    });
    window->OnSetup();
    EXPECT_EQ(data.GetCommand(1), "AT");
    EXPECT_EQ(data.GetLabel(1), "Empty");

    m_script.Then([&](QWidget* shown) {
        auto* setup = static_cast<CCommandSetup*>(shown);
        QTableWidget* list = setup->Controls().commandList;
        // A cell's editor takes no raw line end and no character beyond one byte.
        list->setCurrentCell(3, CCommandSetup::kCommandColumn);
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : list->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr);
        editor->insert(QStringLiteral("AT"));
        editor->insert(QStringLiteral("\r"));
        editor->insert(QString::fromUtf8("\u20AC"));
        // A backslash and the letter r, two plain characters, so they are accepted where the real
        // carriage return was not. Together with the first insert the cell holds AT\r as text.
        editor->insert(QStringLiteral("\\r"));
        list->item(2, CCommandSetup::kPrefixColumn)->setText("\\x02");
        // Confirmed while the editor of row 3 is still open, so its text has not gone into the
        // cell by a change of focus.
        setup->Controls().okButton->click();
    });
    window->OnSetup();
    EXPECT_EQ(data.GetPrefix(2), "\\x02");
    EXPECT_EQ(data.GetCommand(3), "AT\\r") << "the open editor's text counts";
    EXPECT_EQ(data.GetLabel(0), "Empty");
    EXPECT_EQ(data.Compose(1), "AT");
    window->DetachOwner();
    delete window;
}

} // namespace
