// The history lists in both kinds of list control, through the one adapter.
#include "util/CDropDownCombo.h"
#include "util/CEditListBox.h"
#include "util/CListControl.h"
#include "util/CStringHistory.h"
#include "util/CUIntHistory.h"
#include "util/HistoryCombo.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One control of either kind, editable, and optionally sorted.
struct CControl {
    // Declared first so that it is destroyed last: members go in reverse order, so the adapter in
    // list is gone before the widget it was built on. edit is a plain pointer that this struct
    // does not delete, valid only while the widget lives.
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<CListControl> list;
    QLineEdit* edit = nullptr;
};

CControl MakeControl(bool alwaysOpen, bool sorted)
{
    CControl control;
    if (alwaysOpen) {
        auto* box = new CEditListBox;
        control.widget.reset(box);
        control.list = std::make_unique<CListControl>(box);
        control.edit = box->Edit();
    } else {
        auto* combo = new CDropDownCombo;
        // A combo box that is not editable has no line edit, and lineEdit() would return null for
        // edit below.
        combo->setEditable(true);
        control.widget.reset(combo);
        control.list = std::make_unique<CListControl>(combo);
        control.edit = combo->lineEdit();
    }
    // Both kinds read the sort order from this dynamic property. It is set before a test adds its
    // first string.
    control.widget->setProperty("sorted", sorted);
    return control;
}

std::vector<std::string> Texts(const CListControl& list)
{
    std::vector<std::string> texts;
    for (int index = 0; index < list.GetCount(); ++index)
        texts.push_back(list.GetText(index).toStdString());
    return texts;
}

class HistoryComboTest : public ::testing::TestWithParam<bool> {};

TEST_P(HistoryComboTest, FillSkipsEmptyEntriesAndSelectsByPrefixIgnoringCase)
{
    CControl control = MakeControl(GetParam(), false);
    // This entry must vanish: filling with true empties the control first.
    control.list->AddString("old");
    CStringHistory history;
    history.Add("COM1");
    history.Add("");
    history.Add("ttyUSB0   FT232R");
    history.Add("ttyusb0");

    FillCombo(history, *control.list, true);
    EXPECT_EQ(Texts(*control.list),
              (std::vector<std::string>{"COM1", "ttyUSB0   FT232R", "ttyusb0"}));
    // "ttyusb0" is current: the first entry that begins with it, in any case.
    EXPECT_EQ(control.list->GetCurSel(), 1);

    // With false the three non-empty entries are appended to the three already there, so texts are
    // not merged: 3 + 3 = 6.
    FillCombo(history, *control.list, false);
    EXPECT_EQ(control.list->GetCount(), 6);
}

TEST_P(HistoryComboTest, TakeAddsTheEntriesThenTheEditTextAsCurrent)
{
    CControl control = MakeControl(GetParam(), false);
    for (const char* text : {"b", "", "a"})
        control.list->AddString(text);
    control.list->SetCurSel(0);
    // The typed keys replace the selected text instead of being inserted into it.
    control.edit->selectAll();
    QTest::keyClicks(control.edit, "typed");
    // Typing never makes an entry and drops the choice.
    EXPECT_EQ(control.list->GetCount(), 3);
    EXPECT_EQ(control.list->GetCurSel(), -1);

    CStringHistory history;
    history.Add("a");
    // "a" is already known, the control adds "b" and its empty entry is skipped, then the edit
    // text follows: "a", "b", "typed".
    TakeFromCombo(history, *control.list);
    ASSERT_EQ(history.GetSize(), 3);
    EXPECT_EQ(history.GetAt(1), "b");
    EXPECT_EQ(history.GetCurrent(), "typed");

    // With a chosen entry, that entry is the current text.
    control.list->SetCurSel(0);
    // "b" is in the history by now, so it is found again and made current in place of "typed".
    TakeFromCombo(history, *control.list);
    EXPECT_EQ(history.GetCurrent(), "b");
}

TEST_P(HistoryComboTest, SortedControlsOrderByTextIgnoringCaseAndKeepTheEditText)
{
    CControl control = MakeControl(GetParam(), true);
    control.list->SetEditText("kept");
    for (const char* text : {"beta", "Alpha", "gamma", "alpha2", "Beta0"})
        control.list->AddString(text);
    // A case-sensitive order would put "Alpha" and "Beta0" before all the lower-case texts.
    EXPECT_EQ(Texts(*control.list),
              (std::vector<std::string>{"Alpha", "alpha2", "beta", "Beta0", "gamma"}));
    EXPECT_EQ(control.list->GetCurSel(), -1);
    EXPECT_EQ(control.list->GetEditText().toStdString(), "kept");
    control.list->ResetContent();
    EXPECT_EQ(control.list->GetEditText().toStdString(), "kept");
}

TEST_P(HistoryComboTest, NumbersAreOfferedOnceAndAMissingValueIsAddedOnSelect)
{
    CControl control = MakeControl(GetParam(), false);
    // The number travels as item data, so 115200 counts as present although the text reads
    // "115.2k".
    control.list->AddString("115.2k", 115200);
    control.list->AddString("9600", 9600);
    CUIntHistory history(9600);
    history.Add(115200);
    history.Add(31250);
    // The history holds 9600, 115200 and 31250. The first two match the data of existing items, so
    // only 31250 is appended, with its digits as the text.
    FillCombo(history, *control.list, false);
    EXPECT_EQ(Texts(*control.list), (std::vector<std::string>{"115.2k", "9600", "31250"}));

    Select(history, *control.list, 31250);
    EXPECT_EQ(control.list->GetCurSel(), 2);
    // 76800 is in neither list, so Select adds it to the control and also makes it current in the
    // history.
    Select(history, *control.list, 76800);
    EXPECT_EQ(control.list->GetCurrentText().toStdString(), "76800");
    EXPECT_EQ(control.list->GetItemData(control.list->GetCurSel()), 76800u);
    EXPECT_EQ(history.GetCurrent(), 76800u);
}

// The parameter goes to MakeControl as alwaysOpen, so each test runs once per kind of control.
INSTANTIATE_TEST_SUITE_P(BothKinds, HistoryComboTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AlwaysOpen" : "DropDown"; });

} // namespace
