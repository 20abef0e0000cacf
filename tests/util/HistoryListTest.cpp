// The history lists: order and current entry, removal, and their settings layouts.
#include "util/CDirectoryNameHistory.h"
#include "util/CStringHistory.h"
#include "util/CUIntHistory.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

namespace {

class HistoryListTest : public ::testing::Test {
protected:
    std::vector<std::string> Entries(const CStringHistory& history) const
    {
        std::vector<std::string> entries;
        for (int i = 0; i < history.GetSize(); ++i)
            entries.push_back(history.GetAt(i));
        return entries;
    }

    CTempDir m_dir;
    // Built from m_dir, so it must be declared after it. Each test gets a fresh settings file in
    // its own folder.
    CSettingsStore m_store{m_dir.File("Kob3.ini")};
};

using Texts = std::vector<std::string>;

TEST_F(HistoryListTest, AddKeepsOrderAndMakesTheEntryCurrent)
{
    CStringHistory history;
    EXPECT_EQ(history.Add("COM1"), 0);
    EXPECT_EQ(history.Add("COM2"), 1);
    // A known text is not appended again or moved. Its index is returned and it becomes current,
    // so "COM1" replaces "COM2" as the current entry.
    EXPECT_EQ(history.Add("COM1"), 0);
    EXPECT_EQ(Entries(history), (Texts{"COM1", "COM2"}));
    EXPECT_EQ(history.GetCurrent(), "COM1");
    EXPECT_EQ(history.Add("com1"), 2) << "comparison is case-sensitive";
    EXPECT_EQ(history.Add(""), 3) << "empty texts are accepted";

    // The key is the part before the separator: "COM2 - second" has the key "COM2", which entry 1
    // matches. "COM7" matches nothing, so its full text is appended as entry 4, after "COM1",
    // "COM2", "com1" and the empty one.
    EXPECT_EQ(history.AddByKey("COM2 - second", " "), 1) << "same key: found, not replaced";
    EXPECT_EQ(history.GetAt(1), "COM2");
    EXPECT_EQ(history.AddByKey("COM7 - new", " "), 4);
    EXPECT_EQ(history.GetCurrent(), "COM7 - new");
}

TEST_F(HistoryListTest, FindFindContainedAndRemoval)
{
    CStringHistory history;
    for (const char* text : {"AVM", "ISDN", "B", "C"})
        history.Add(text);
    EXPECT_EQ(history.Find("ISDN"), 1);
    EXPECT_EQ(history.Find("isdn"), -1);
    EXPECT_EQ(history.GetCurrentIndex(), 1) << "a failed find leaves the current entry";
    // The search runs the other way round from Find: it looks for an entry that occurs inside the
    // given text. Both "AVM" and "ISDN" do, and the first in list order wins.
    EXPECT_EQ(history.FindContained("AVMISDN Port"), 0);
    EXPECT_EQ(history.FindContained("nothing"), -1);

    history.Find("C");
    // "C" moves from index 3 to 2, so the current index has to move down with it.
    history.RemoveAt(0);
    EXPECT_EQ(history.GetCurrent(), "C") << "removal before the current entry keeps it current";
    // Indices outside the list are ignored, as the unchanged entries below show.
    history.RemoveAt(7);
    history.RemoveAt(-1);
    EXPECT_EQ(Entries(history), (Texts{"ISDN", "B", "C"}));

    // "B" leaves index 1, and "C" moves into that place.
    history.Remove("B");
    EXPECT_EQ(Entries(history), (Texts{"ISDN", "C"}));
    EXPECT_EQ(history.GetCurrent(), "C") << "the entry after the removed one";
    // The current index stays at 1 although one entry is left, and GetCurrent answers with an
    // empty text instead of reading past the end.
    history.Remove("C");
    EXPECT_EQ(history.GetCurrent(), "") << "current index beyond the last entry";
    history.Remove("missing");
    history.Clear();
    EXPECT_EQ(history.GetSize(), 0);
    EXPECT_EQ(history.GetCurrentIndex(), 0);
}

TEST_F(HistoryListTest, FolderNamesEndInTheSeparator)
{
    CDirectoryNameHistory paths;
    // Adding through the base class shows that the separator rule also holds for callers that know
    // only CStringHistory.
    CStringHistory& asBase = paths;
    EXPECT_EQ(asBase.Add("/data"), 0);
    EXPECT_EQ(paths.GetAt(0), "/data/");
    // The comparison uses the completed name, so "/data" and "/data/" are one entry.
    EXPECT_EQ(asBase.Add("/data/"), 0);
    // An empty name stays empty. With a separator added it would name the root folder.
    EXPECT_EQ(paths.Add(""), 1);
    EXPECT_EQ(paths.GetAt(1), "");
    EXPECT_EQ(paths.GetSize(), 2);
}

TEST_F(HistoryListTest, StoreKeepsTheNewestThirtyAndAnOlderCurrentEntry)
{
    CStringHistory history;
    // Entries 0 to 34. The newest thirty are 5 to 34 and go to file000 to file029. The current
    // "entry3" is older than those, so it is stored behind them as number 30, which makes 31 in
    // all.
    for (int i = 0; i < 35; ++i)
        history.Add("entry" + std::to_string(i));
    history.Find("entry3");
    ASSERT_TRUE(history.Store("SourceNames", m_store));

    EXPECT_EQ(m_store.GetInt("SourceNames", "files", 0), 31);
    EXPECT_EQ(m_store.GetInt("SourceNames", "last", 0), 30);
    EXPECT_EQ(m_store.GetString("SourceNames", "file000"), "entry5");
    EXPECT_EQ(m_store.GetString("SourceNames", "file029"), "entry34");
    EXPECT_EQ(m_store.GetString("SourceNames", "file030"), "entry3");

    CStringHistory loaded;
    // Loading follows the stored order, so "entry3" is now the last entry instead of the fourth.
    loaded.Load("SourceNames", m_store);
    EXPECT_EQ(loaded.GetSize(), 31);
    EXPECT_EQ(loaded.GetCurrent(), "entry3");
}

TEST_F(HistoryListTest, StoreSkipsEmptyEntriesAndLastStillNamesTheCurrentOne)
{
    CStringHistory history;
    for (const char* text : {"a", "", "b", "c"})
        history.Add(text);
    // "c" has index 3 in memory but becomes file002, because the empty entry is not written. The
    // stored "last" must count the written entries, or loading would select nothing.
    history.Find("c");
    history.Store("DestNames", m_store);
    EXPECT_EQ(m_store.GetInt("DestNames", "files", 0), 3);
    EXPECT_EQ(m_store.GetString("DestNames", "file001"), "b");

    CStringHistory loaded;
    loaded.Load("DestNames", m_store);
    EXPECT_EQ(Entries(loaded), (Texts{"a", "b", "c"}));
    EXPECT_EQ(loaded.GetCurrent(), "c");
}

TEST_F(HistoryListTest, LoadMergesDuplicatesAndChecksLast)
{
    m_store.WriteInt("Descriptions", "files", 2);
    m_store.WriteString("Descriptions", "file000", "A");
    m_store.WriteString("Descriptions", "file001", "A");
    // Valid against the stored count of 2, though the two equal texts merge into one entry. Index
    // 1 is therefore kept and lies beyond the list, which gives an empty current text.
    m_store.WriteInt("Descriptions", "last", 1);
    CStringHistory history;
    history.Load("Descriptions", m_store);
    EXPECT_EQ(Entries(history), (Texts{"A"}));
    EXPECT_EQ(history.GetCurrentIndex(), 1);
    EXPECT_EQ(history.GetCurrent(), "");

    // With two stored files only 0 and 1 are accepted. The other values leave the index at 0.
    for (const int last : {2, -1, 99}) {
        SCOPED_TRACE(last);
        m_store.WriteInt("Descriptions", "last", last);
        CStringHistory again;
        again.Load("Descriptions", m_store);
        EXPECT_EQ(again.GetCurrentIndex(), 0);
    }
}

TEST_F(HistoryListTest, LoadWithoutSettingsOrWithADamagedCount)
{
    CStringHistory empty;
    empty.Load("Missing", m_store);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.GetCurrent(), "");

    // The huge count must neither keep Load from finishing nor fill the list with empty entries.
    // The missing file000 to file003 are skipped, and file004 is still found.
    m_store.WriteInt("PathNames", "files", 2000000000);
    m_store.WriteString("PathNames", "file004", "/tmp/");
    CDirectoryNameHistory paths;
    paths.Load("PathNames", m_store);
    EXPECT_EQ(Entries(paths), (Texts{"/tmp/"}));
}

TEST_F(HistoryListTest, NumberListLoadsItemsAndTheCurrentValue)
{
    CUIntHistory untouched(9600);
    // With nothing stored, the number from the constructor stays as the only and current entry.
    untouched.Load("Baud", m_store);
    EXPECT_EQ(untouched.GetSize(), 1);
    EXPECT_EQ(untouched.GetCurrent(), 9600u);

    m_store.WriteInt("Baud", "items", 3);
    m_store.WriteInt("Baud", "item000", 115200);
    m_store.WriteInt("Baud", "item001", 9600);
    m_store.WriteInt("Baud", "item002", 250000);
    m_store.WriteInt("Baud", "current", 19200);
    CUIntHistory rates(9600);
    // The list starts with 9600. Loading adds 115200 as entry 1, finds 9600 again, adds 250000 as
    // entry 2 and finally the current 19200 as entry 3.
    rates.Load("Baud", m_store);
    ASSERT_EQ(rates.GetSize(), 4);
    EXPECT_EQ(rates.GetAt(0), 9600u);
    EXPECT_EQ(rates.GetAt(1), 115200u);
    EXPECT_EQ(rates.GetAt(3), 19200u) << "the current value is added when it is new";
    EXPECT_EQ(rates.GetCurrent(), 19200u);

    // Now only the items decide which number is current.
    m_store.DeleteEntry("Baud", "current");
    CUIntHistory keepsCurrent(9600);
    keepsCurrent.Load("Baud", m_store);
    EXPECT_EQ(keepsCurrent.GetCurrent(), 250000u) << "the last item added stays current";
    EXPECT_EQ(keepsCurrent.Add(9600), 0);
}

} // namespace
