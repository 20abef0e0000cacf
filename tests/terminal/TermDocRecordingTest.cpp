// The terminal document's recording: directions, lengths, null pointers, which views are
// updated, the trimming rule for the sending view, the periodic refresh of data recorded on
// a reader thread, and the strings kept in the settings.
#include "tests/terminal/TermDocFixture.h"

#include "platform/framework/CAppTimer.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "terminal/CHintTermView.h"
#include "terminal/CTermDoc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The cast to unsigned char keeps a byte such as 0xFF from being sign-extended where char is
// signed; otherwise its high bits would spoil the direction.
std::vector<TermUnit> Units(const std::string& bytes, TermUnit direction)
{
    std::vector<TermUnit> units;
    for (const char c : bytes)
        units.push_back(static_cast<TermUnit>(static_cast<unsigned char>(c) | direction));
    return units;
}

// Count and copy are two calls, so use this only while nobody else records. The vector is cut to
// what GetUnits says it copied, so a short read shows up as a difference in size.
std::vector<TermUnit> StoredUnits(const CTermDoc& doc)
{
    std::vector<TermUnit> units(doc.GetUnitCount());
    units.resize(doc.GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())));
    return units;
}

// A started terminal document with two views: the one that sends and another.
struct CTwoViewDoc {
    // The document is a member and must not delete itself when it closes. The views join after the
    // start, so their logs hold nothing from it.
    CTwoViewDoc()
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
        m_doc.AddView(&m_sender);
        m_doc.AddView(&m_other);
    }

    CTermDoc m_doc;
    CUpdateLogView m_sender;
    CUpdateLogView m_other;
};

TEST(TermDocRecordingTest, RecordsWithTheDirectionAndUpdatesTheViewsAsEachFormSays)
{
    // Ten thousand bytes whose values step by 7, modulo 256. NUL is among them, so the block is
    // recorded with an explicit length and not with -1. Being static, it can be used in the
    // table's lambdas without a capture.
    static const std::string longBlock = [] {
        std::string block(10000, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        return block;
    }();
    using CRecord = std::function<void(CTermDoc&, CView * sender)>;
    // The expected outcome of one call on a new document. RecordTx and RecordTxChar update the
    // views at once and leave no refresh pending; the block forms update nobody and set the
    // pending flag for the timer. The null pointer cases expect neither.
    struct CCase {
        const char* m_what;
        CRecord m_record;
        std::vector<TermUnit> m_units;
        std::size_t m_senderUpdates;
        std::size_t m_otherUpdates;
        bool m_refreshPending;
    } cases[] = {
        {"RecordTx leaves out the sender",
         [](CTermDoc& d, CView* s) { d.RecordTx(Bytes("AT"), 2, s); }, Units("AT", DIR_TX), 0, 1,
         false},
        {"RecordTx without a sender updates every view",
         [](CTermDoc& d, CView*) { d.RecordTx(Bytes("AT"), 2); }, Units("AT", DIR_TX), 1, 1, false},
        {"a negative length ends before the first NUL",
         [](CTermDoc& d, CView* s) { d.RecordTx(Bytes("AB\0C"), -1, s); }, Units("AB", DIR_TX), 0,
         1, false},
        {"RecordTx of length 0 records nothing but updates",
         [](CTermDoc& d, CView* s) { d.RecordTx(Bytes("AB"), 0, s); },
         {},
         0,
         1,
         false},
        {"RecordTx of a null pointer does nothing",
         [](CTermDoc& d, CView* s) { d.RecordTx(nullptr, 5, s); },
         {},
         0,
         0,
         false},
        {"RecordTxChar", [](CTermDoc& d, CView* s) { d.RecordTxChar(0x0D, s); },
         Units("\r", DIR_TX), 0, 1, false},
        {"RecordTxBlock records NUL and 0xFF with a positive length",
         [](CTermDoc& d, CView*) { d.RecordTxBlock(Bytes("\0\xFF"), 2); },
         Units(std::string("\0\xFF", 2), DIR_TX), 0, 0, true},
        {"RecordRxBlock", [](CTermDoc& d, CView*) { d.RecordRxBlock(Bytes("OK\r\n"), 4); },
         Units("OK\r\n", DIR_RX), 0, 0, true},
        {"RecordRxBlock with a negative length",
         [](CTermDoc& d, CView*) { d.RecordRxBlock(Bytes("OK\0X"), -1); }, Units("OK", DIR_RX), 0,
         0, true},
        {"RecordRxBlock of length 0 still sets the flag",
         [](CTermDoc& d, CView*) { d.RecordRxBlock(Bytes("X"), 0); },
         {},
         0,
         0,
         true},
        {"RecordRxBlock of a null pointer leaves the flag alone",
         [](CTermDoc& d, CView*) { d.RecordRxBlock(nullptr, 4); },
         {},
         0,
         0,
         false},
        {"RecordTxBlock of a null pointer leaves the flag alone",
         [](CTermDoc& d, CView*) { d.RecordTxBlock(nullptr, -1); },
         {},
         0,
         0,
         false},
        {"a block longer than a reader's chunk keeps its order",
         [](CTermDoc& d, CView*) {
             d.RecordRxBlock(Bytes(longBlock.data()), static_cast<int>(longBlock.size()));
         },
         Units(longBlock, DIR_RX), 0, 0, true},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_what);
        CTwoViewDoc fixture;
        test.m_record(fixture.m_doc, &fixture.m_sender);
        EXPECT_EQ(StoredUnits(fixture.m_doc), test.m_units);
        EXPECT_EQ(fixture.m_sender.m_updates.size(), test.m_senderUpdates);
        ASSERT_EQ(fixture.m_other.m_updates.size(), test.m_otherUpdates);
        if (test.m_otherUpdates) {
            EXPECT_EQ(fixture.m_other.m_updates[0].m_hint, kHintDataChanged);
            // The update arrives after the store has taken the bytes, so the count is already the
            // full one. For a length of 0 both are zero.
            EXPECT_EQ(fixture.m_other.m_updates[0].m_unitCount, test.m_units.size());
        }
        EXPECT_EQ(fixture.m_doc.IsRefreshPending(), test.m_refreshPending);
        EXPECT_FALSE(fixture.m_doc.IsModified()); // closing never asks to save
    }
}

// A sending view is normally left out of the update. When the store trims during the call, the
// line count falls, which the sender cannot tell from its own bytes, so it is updated too. The
// trim may come before the last byte, so looking at that one alone would miss the third case.
TEST(TermDocRecordingTest, TheSendingViewIsUpdatedWhenTheStoreTrimsDuringTheCall)
{
    struct CCase {
        const char* m_what;
        const char* m_sent;
        bool m_trims;
    } cases[] = {
        {"no trim", "AB", false},
        {"trim on the last byte", "AB\n", true},
        {"trim on an earlier byte", "\nAB", true},
    };
    // One line short of the store's limit: the next line end trims.
    const std::string lineEnds(CTermDataBag::MAX_LINES - 1, '\n');
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_what);
        CTwoViewDoc fixture;
        fixture.m_doc.RecordRxBlock(Bytes(lineEnds.data()), static_cast<int>(lineEnds.size()));
        // MAX_LINES - 1 line ends give MAX_LINES lines, as the open line after the last end counts
        // too.
        ASSERT_EQ(fixture.m_doc.GetLineCount(), CTermDataBag::MAX_LINES);

        fixture.m_doc.RecordTx(Bytes(test.m_sent), -1, &fixture.m_sender);
        // Sending AB adds no line, so the count stays at the limit; in the other two cases the LF
        // would pass it and the store drops lines.
        EXPECT_EQ(fixture.m_doc.GetLineCount() < CTermDataBag::MAX_LINES, test.m_trims);
        ASSERT_EQ(fixture.m_sender.m_updates.size(), test.m_trims ? 1u : 0u);
        ASSERT_EQ(fixture.m_other.m_updates.size(), 1u);
        // With the sender included it is told that no view sent the update.
        EXPECT_EQ(fixture.m_other.m_updates[0].m_sender,
                  test.m_trims ? nullptr : &fixture.m_sender);
    }
}

TEST(TermDocRecordingTest, BeforeItStartsRecordingRecordsNothingAndReadingGivesZero)
{
    CTermDoc doc;
    doc.SetAutoDelete(false);
    CUpdateLogView view;
    doc.AddView(&view);
    doc.RecordTx(Bytes("AT"), 2);
    doc.RecordRxBlock(Bytes("OK"), 2);
    // RecordTx updates the view even when it records nothing, while RecordRxBlock does not update
    // by itself, hence one update and not two.
    EXPECT_EQ(view.m_updates.size(), 1u);
    TermUnit unit = 0;
    EXPECT_EQ(doc.GetUnits(0, &unit, 1), 0u);
    EXPECT_EQ(doc.GetLine(0, &unit, 1), 0u);
    EXPECT_EQ(doc.GetUnitCount(), 0u);
    // Zero here, not one: a started but empty document counts its open line, as the DeleteContents
    // test shows.
    EXPECT_EQ(doc.GetLineCount(), 0u);
    EXPECT_EQ(doc.GetLineStart(0), 0u);
    EXPECT_EQ(doc.GetCaretLine(), 0u);
    EXPECT_EQ(doc.GetUnitMark().unitCount, 0u);
    EXPECT_EQ(doc.GetUnitMark().trimGeneration, 0u);
}

TEST(TermDocRecordingTest, TheReadAccessFollowsTheStoreAndDeleteContentsEmptiesIt)
{
    CTwoViewDoc fixture;
    CTermDoc& doc = fixture.m_doc;
    doc.RecordRxBlock(Bytes("OK\r\nAT"), -1);
    EXPECT_EQ(doc.GetLineCount(), 2u);
    EXPECT_EQ(doc.GetCaretLine(), 1u);
    EXPECT_EQ(doc.GetLineStart(1), 4u);
    TermUnit line[8] = {};
    ASSERT_EQ(doc.GetLine(1, line, 8), 2u);
    EXPECT_EQ(line[0], 'A' | DIR_RX);
    const CTermDataBag::CUnitMark seen = doc.GetUnitMark();
    EXPECT_EQ(seen.unitCount, 6u);
    doc.DeleteContents();
    EXPECT_EQ(doc.GetUnitCount(), 0u);
    EXPECT_EQ(doc.GetLineCount(), 1u);
    // A count alone cannot reveal a clearing: a store emptied and filled again to six units would
    // look unchanged. The higher generation tells the two apart.
    EXPECT_GT(doc.GetUnitMark().trimGeneration, seen.trimGeneration)
        << "the views must redraw everything";
}

// The store stays while the document starts anew and is cleared under its lock, so a reader
// thread that records meanwhile never writes into a store that is gone, and every block is in
// the store whole or not at all. Run under ThreadSanitizer this also checks the hand-over.
TEST(TermDocRecordingTest, AReaderThreadRecordsWhileTheDocumentStartsAnew)
{
    CTwoViewDoc fixture;
    CTermDoc& doc = fixture.m_doc;
    // One line of fifteen bytes for each block, so whole blocks keep the unit count a multiple of
    // 15, and so does dropping whole lines in a trim.
    const std::string block = "OK 0123456789\r\n";
    const auto blockSize = static_cast<std::uint32_t>(block.size());
    std::atomic<bool> recording{true};
    std::atomic<std::uint64_t> recorded{0};
    std::thread reader([&] {
        while (recording.load()) {
            doc.RecordRxBlock(Bytes(block.c_str()), -1);
            // Raised after the block is in, so a higher count proves that a recording finished.
            recorded.fetch_add(1);
        }
    });
    constexpr int kStarts = 100;
    int overlapped = 0;
    for (int i = 0; i < kStarts; ++i) {
        // Each start comes after the reader recorded since the one before, bounded in time.
        const std::uint64_t before = recorded.load();
        // Without the limit a reader that stopped would hang the test; with it, overlapped falls
        // short of kStarts and the check after the loop fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorded.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        overlapped += recorded.load() != before;
        EXPECT_TRUE(doc.OnNewDocument());
        // Read while the reader may be recording, so a remainder would mean that half a block was
        // visible.
        EXPECT_EQ(doc.GetUnitCount() % blockSize, 0u);
    }
    recording = false;
    reader.join();
    EXPECT_EQ(overlapped, kStarts);

    const std::vector<TermUnit> units = StoredUnits(doc);
    ASSERT_EQ(units.size() % blockSize, 0u);
    // Three blocks, for example, are 45 units and four lines: one for each block and the open one
    // after the last.
    EXPECT_EQ(doc.GetLineCount(), units.size() / blockSize + 1);
    const std::vector<TermUnit> expected = Units(block, DIR_RX);
    for (std::size_t first = 0; first < units.size(); first += blockSize) {
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), units.begin() + first))
            << "block at " << first;
    }
}

TEST(TermDocRefreshTest, BlocksRecordedOnAReaderThreadReachTheViewsAtTheNextTick)
{
    CTwoViewDoc fixture;
    CTermDoc& doc = fixture.m_doc;
    constexpr int kBlocks = 200;
    constexpr int kBlockSize = 4096;
    // Holds the 256 byte values sixteen times, NUL and line ends included, so the length is passed
    // explicitly. The total below depends on the store not trimming: raising the constants far
    // enough to reach its line limit would break it.
    std::string block(kBlockSize, '\0');
    for (int i = 0; i < kBlockSize; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<char>(i);

    // The ticks run while the reader records; each brings the views up to what was recorded.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < kBlocks; ++i)
            doc.RecordRxBlock(Bytes(block.data()), kBlockSize);
        done = true;
    });
    while (!done) {
        EXPECT_GE(CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer), 1u);
        std::this_thread::yield();
    }
    reader.join();
    // Brings in blocks recorded after the loop's last tick; without it the views could end below
    // the total.
    EXPECT_GE(CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer), 1u);

    constexpr std::uint32_t kTotal = kBlocks * kBlockSize;
    for (CUpdateLogView* view : {&fixture.m_sender, &fixture.m_other}) {
        ASSERT_FALSE(view->m_updates.empty());
        // One tick may cover many blocks, so the number of updates is left open. What must hold is
        // that the counts do not fall and that they end at the total, 200 times 4096 or 819200
        // units.
        std::uint32_t seen = 0;
        for (const CSeenUpdate& update : view->m_updates) {
            EXPECT_EQ(update.m_sender, nullptr);
            EXPECT_EQ(update.m_hint, kHintDataChanged);
            EXPECT_GE(update.m_unitCount, seen);
            seen = update.m_unitCount;
        }
        EXPECT_EQ(seen, kTotal);
    }
    std::vector<TermUnit> expected;
    for (int i = 0; i < kBlocks; ++i) {
        const auto units = Units(block, DIR_RX);
        expected.insert(expected.end(), units.begin(), units.end());
    }
    EXPECT_EQ(StoredUnits(doc), expected);

    // Nothing new: the next tick updates nobody.
    const std::size_t updates = fixture.m_other.m_updates.size();
    // The last tick took the flag back, so another one has nothing to announce.
    EXPECT_FALSE(doc.IsRefreshPending());
    CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer);
    EXPECT_EQ(fixture.m_other.m_updates.size(), updates);
}

TEST(TermDocRefreshTest, ADocumentIsTickedOnceFromItsStartUntilItCloses)
{
    CAppTimer& timer = CAppTimer::Instance();
    // The timer is shared, so other receivers may be listed; the checks below compare with this
    // count.
    const std::size_t before = timer.Deliver(ResourceIds::kCmdAppTimer);
    {
        CTermDoc doc;
        doc.SetAutoDelete(false);
        EXPECT_EQ(timer.Deliver(ResourceIds::kCmdAppTimer), before);
        doc.OnNewDocument();
        doc.OnNewDocument(); // started again: still listed once
        EXPECT_EQ(timer.Deliver(ResourceIds::kCmdAppTimer), before + 1);
        // With auto-delete off the object survives its close, so it can be started again below and
        // then leave the list through its destructor.
        doc.OnCloseDocument();
        EXPECT_EQ(timer.Deliver(ResourceIds::kCmdAppTimer), before);
        doc.OnNewDocument();
    }
    // Destroyed without a close: gone from the list as well.
    EXPECT_EQ(timer.Deliver(ResourceIds::kCmdAppTimer), before);
}

TEST(TermDocStringsTest, StoredAtDestructionLoadedAtConstructionTheLastClosedWins)
{
    // The settings outlive a single document, so sections left from before are removed first;
    // otherwise the check that nothing is stored yet could fail.
    UserSettings().DeleteSection(CTermDoc::kStringsSection);
    UserSettings().DeleteSection(CTermDoc::kCommandCenterSection);
    {
        CTermDoc doc;
        CStringStores& groups = doc.GetStringStores();
        groups.SetCurrentTitle("Modem");
        // A backslash and the letter r, five characters in all, not a carriage return: the text
        // must come back as typed.
        groups.SetCurrentString(CStringStore::kFirstUserString, "ATZ\\r");
        doc.GetCmdCenterStrings().SetCommand(0, "AT+CSQ");
        doc.GetCmdCenterStrings().SetLabel(0, "Signal");
        EXPECT_FALSE(UserSettings().SectionExists(CTermDoc::kCommandCenterSection));
    }
    EXPECT_TRUE(UserSettings().SectionExists(CTermDoc::kStringsSection));
    EXPECT_TRUE(UserSettings().SectionExists(CTermDoc::kCommandCenterSection));

    // Both are built before either is destroyed, so both load what the earlier document stored.
    auto first = std::make_unique<CTermDoc>();
    auto second = std::make_unique<CTermDoc>();
    for (CTermDoc* doc : {first.get(), second.get()}) {
        EXPECT_EQ(doc->GetStringStores().GetCurrentTitle(), "Modem");
        EXPECT_EQ(doc->GetStringStores().GetCurrentString(CStringStore::kFirstUserString),
                  "ATZ\\r");
        EXPECT_EQ(doc->GetCmdCenterStrings().GetCount(), CStringStoreCmdCenter::kDefaultCount);
        EXPECT_EQ(doc->GetCmdCenterStrings().GetCommand(0), "AT+CSQ");
        EXPECT_EQ(doc->GetCmdCenterStrings().GetLabel(0), "Signal");
    }
    first->GetStringStores().SetCurrentTitle("Changed");
    first->GetCmdCenterStrings().SetCommand(0, "ATI");
    // The order decides the result: first stores Changed and ATI, then second, still holding Modem
    // and AT+CSQ, stores over them. Reversed, next would load the changed strings.
    first.reset();
    second.reset();
    CTermDoc next;
    EXPECT_EQ(next.GetStringStores().GetCurrentTitle(), "Modem");
    EXPECT_EQ(next.GetCmdCenterStrings().GetCommand(0), "AT+CSQ");
}

} // namespace
