// The value tables in the lists and as status-bar texts, and the baud-rate history.
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "portdialogs/PortValueTables.h"
#include "util/CListControl.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Numeric port settings are turned into status-bar texts and combo-box entries, and the results
// are compared with fixed tables. The baud-rate list has three sources: the built-in table, the
// rates stored in the user settings and the current rate. Its tests therefore clear the stored
// section before and after each run. The other lists hold just their table, with the value kept as
// item data next to the visible text.
struct CFrameCase {
    unsigned dataBits, parity, stopBits;
    const char* text;
};

TEST(PortValueTextTest, RatesAndFrameFormatsAsTheStatusBarShowsThem)
{
    // Short forms such as "115.2k" and "500K" belong to particular rates; others, like 31250 and
    // 166666, are written as plain digits.
    const std::pair<unsigned, const char*> rates[] = {
        {115200, "115.2k"}, {9600, "9600"}, {500000, "500K"}, {31250, "31250"}, {166666, "166666"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(CPortManGui::BaudRateText(rate), text) << rate;

    // The middle letter comes from the parity value and the end from the stop-bit value: 7, 2, 2
    // gives "7E2", and a stop-bit value of 1 means 1.5. Values without an entry, here parity 9 and
    // stop bits 7, show as a question mark instead of failing.
    const CFrameCase frames[] = {
        {8, 0, 0, "8N1"}, {7, 2, 2, "7E2"}, {8, 1, 1, "8O1.5"}, {8, 3, 1, "8M1.5"},
        {5, 4, 0, "5S1"}, {8, 9, 0, "8?1"}, {8, 0, 7, "8N?"},
    };
    for (const CFrameCase& frame : frames)
        EXPECT_EQ(CPortManGui::FrameFormatText(frame.dataBits, frame.parity, frame.stopBits),
                  frame.text);
}

class BaudComboTest : public ::testing::Test {
protected:
    // The settings store is shared beyond this test, so history left there would add rows and
    // break the counts. If the section cannot be deleted, the test body is not run.
    void SetUp() override { ASSERT_TRUE(UserSettings().DeleteSection(kSection)); }
    void TearDown() override { UserSettings().DeleteSection(kSection); }

    static constexpr std::string_view kSection = CPortManGui::kBaudHistorySection;
    QComboBox m_combo;
    // Wraps the combo box declared before it, so that order must stay.
    CListControl m_list{&m_combo};
};

TEST_F(BaudComboTest, ListsTheTableInOrderWithTheRatesAsItemData)
{
    CPortManGui::FillBaudCombo(m_list, 115200);
    ASSERT_EQ(m_combo.count(), 21);
    const auto table = BaudRateTable();
    for (int index = 0; index < 21; ++index)
        EXPECT_EQ(m_list.GetItemData(index), table[static_cast<std::size_t>(index)].value);
    EXPECT_EQ(m_combo.itemText(0).toStdString(), "110");
    EXPECT_EQ(m_combo.itemText(20).toStdString(), "500K");
    EXPECT_EQ(m_combo.currentText().toStdString(), "115.2k");
}

// The table fills rows 0 to 20, so the unknown rate becomes row 21 and the count 22.
TEST_F(BaudComboTest, ARateInNoTableIsAppendedAndSelected)
{
    CPortManGui::FillBaudCombo(m_list, 31250);
    ASSERT_EQ(m_combo.count(), 22);
    EXPECT_EQ(m_combo.itemText(21).toStdString(), "31250");
    EXPECT_EQ(m_combo.currentIndex(), 21);
    EXPECT_EQ(m_list.GetItemData(21), 31250u);
}

// Of the eight stored values only two survive. The first 31250 is taken and its repeat dropped;
// -5, abc and 0 are no usable rates; 4294967296 is 2 to the power 32, one more than 32 bits hold;
// 115200 is in the table already; 76800 is added.
TEST_F(BaudComboTest, HistoryRatesComeOnceAndHandEditedNonsenseNotAtAll)
{
    CSettingsStore& settings = UserSettings();
    const char* values[] = {"31250", "-5", "abc", "4294967296", "31250", "115200", "0", "76800"};
    ASSERT_TRUE(settings.WriteInt(kSection, "items", static_cast<int>(std::size(values))));
    for (std::size_t at = 0; at < std::size(values); ++at) {
        char key[16];
        // Entries are numbered from zero with three digits, so the first key is item000 and the
        // last item007.
        std::snprintf(key, sizeof key, "item%03zu", at);
        ASSERT_TRUE(settings.WriteString(kSection, key, values[at]));
    }
    ASSERT_TRUE(settings.WriteString(kSection, "current", "abc"));

    CPortManGui::FillBaudCombo(m_list, 9600);
    std::vector<std::string> added;
    // Rows from 21 on come after the table. Their text must be the same number as their item data.
    for (int index = 21; index < m_combo.count(); ++index) {
        added.push_back(m_combo.itemText(index).toStdString());
        EXPECT_EQ(m_combo.itemText(index).toUInt(), m_list.GetItemData(index));
    }
    EXPECT_EQ(added, (std::vector<std::string>{"31250", "76800"}));
    // The rate passed in decides the selection, not the unreadable "current" entry stored above.
    EXPECT_EQ(m_combo.currentText().toStdString(), "9600");
}

TEST(ValueComboTest, EachListHoldsItsTableAndSelectsTheCurrentValueOrNothing)
{
    struct CCase {
        void (*fill)(CListControl&, unsigned);
        std::vector<std::pair<std::string, unsigned>> entries;
        unsigned current;
        // The row expected to be selected, which need not equal the value: Odd has the value 1 but
        // stands in row 2, after Even. It is -1 when no entry matches.
        int selected;
    };
    const CCase cases[] = {
        {CPortManGui::FillParityCombo,
         {{"None", 0}, {"Even", 2}, {"Odd", 1}, {"Mark", 3}, {"Space", 4}},
         1,
         2},
        {CPortManGui::FillParityCombo,
         {{"None", 0}, {"Even", 2}, {"Odd", 1}, {"Mark", 3}, {"Space", 4}},
         9,
         -1},
        {CPortManGui::FillStopBitsCombo, {{"1", 0}, {"1.5", 1}, {"2", 2}}, 2, 2},
        {CPortManGui::FillDataBitsCombo, {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}, 8, 3},
        {CPortManGui::FillDataBitsCombo, {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}, 9, -1},
        {CPortManGui::FillFlowControlCombo,
         {{"None", 0},
          {"Software (Xon/Xoff)", 1},
          {"Hardware (RTS/CTS)", 2},
          {"Hardware (DTR/DSR)", 3}},
         2,
         2},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.entries.front().first + " current " + std::to_string(test.current));
        QComboBox combo;
        // An entry left from before must be gone after filling, or the comparison of the entries
        // fails.
        combo.addItem("stale");
        CListControl list(&combo);
        test.fill(list, test.current);
        std::vector<std::pair<std::string, unsigned>> entries;
        for (int index = 0; index < combo.count(); ++index)
            entries.emplace_back(combo.itemText(index).toStdString(), list.GetItemData(index));
        EXPECT_EQ(entries, test.entries);
        EXPECT_EQ(combo.currentIndex(), test.selected);
    }
}

} // namespace
