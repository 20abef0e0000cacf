// The data store under its real load: a reader thread appending received blocks, the user
// interface appending transmitted units one by one, and views reading lines and counts.
#include "terminal/CTermDataBag.h"

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// Each direction has its own alphabet and a line end every few units, so that any unit shows
// which direction it came from and where in that direction's stream it stood. A received CR
// and a transmitted LF may meet and form one line end.
TermUnit RxUnit(std::uint64_t k)
{
    return DIR_RX | (k % 23 == 22 ? kCr : 'a' + k % 26);
}

TermUnit TxUnit(std::uint64_t k)
{
    return DIR_TX | (k % 7 == 6 ? kLf : '0' + k % 10);
}

bool IsLineEnd(TermUnit unit)
{
    const auto byte = unit & 0xFF;
    return byte == kCr || byte == kLf;
}

// The units of one direction still in the store must be the tail of what that direction sent,
// in order.
void ExpectTailOf(const std::vector<TermUnit>& units, TermUnit direction, std::uint64_t sent,
                  TermUnit (*unitOf)(std::uint64_t))
{
    std::vector<TermUnit> mine;
    for (TermUnit unit : units) {
        if (unit & direction)
            mine.push_back(unit);
    }
    ASSERT_LE(mine.size(), sent);
    const std::uint64_t firstKept = sent - mine.size();
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != unitOf(firstKept + i)) {
            ADD_FAILURE() << "unit " << i << " of direction " << direction << " is " << mine[i]
                          << ", expected " << unitOf(firstKept + i);
            return;
        }
    }
}

// Line starts recomputed from the units by the same CR / LF / CR LF rule.
std::vector<std::uint32_t> SplitLines(const std::vector<TermUnit>& units)
{
    std::vector<std::uint32_t> starts{0};
    std::uint8_t previous = 0;
    for (std::uint32_t i = 0; i < units.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(units[i] & 0xFF);
        if (byte == kLf && previous == kCr)
            starts.back() = i + 1;
        else if (byte == kCr || byte == kLf)
            starts.push_back(i + 1);
        previous = byte;
    }
    return starts;
}

// A line seen at any moment holds a line end only at its end: one CR, one LF, or CR LF.
bool IsWellFormedLine(const TermUnit* line, std::uint32_t size)
{
    for (std::uint32_t i = 0; i + 1 < size; ++i) {
        if (!IsLineEnd(line[i]))
            continue;
        const bool crBeforeFinalLf =
            i + 2 == size && (line[i] & 0xFF) == kCr && (line[i + 1] & 0xFF) == kLf;
        if (!crBeforeFinalLf)
            return false;
    }
    return true;
}

void RunWritersAndReader(std::uint64_t rxUnits, std::uint64_t txUnits)
{
    CTermDataBag bag;
    std::atomic<bool> writing{true};
    std::atomic<std::uint64_t> badLines{0};
    std::atomic<std::uint64_t> badStarts{0};
    std::atomic<std::uint64_t> badMarks{0};
    std::atomic<std::uint64_t> linesRead{0};

    // The writers start once the reader has been round once, so the reads overlap the writes
    // however the threads are scheduled.
    CEvent readerRunning;
    CThread rx, tx, reader;
    ASSERT_TRUE(reader.Start([&] {
        std::vector<TermUnit> line(5000);
        std::uint64_t round = 0;
        CTermDataBag::CUnitMark seen;
        do {
            ++round;
            // Within one trim generation the store only grows, as a view relies on.
            const CTermDataBag::CUnitMark mark = bag.GetUnitMark();
            if (mark.trimGeneration < seen.trimGeneration ||
                (mark.trimGeneration == seen.trimGeneration && mark.unitCount < seen.unitCount))
                ++badMarks;
            seen = mark;
            if (bag.GetLineStart(0) != 0)
                ++badStarts;
            const std::uint32_t count = bag.GetLineCount();
            // The newest lines, as a view that follows the input reads them, and an older one.
            for (std::uint32_t back = 0; back < 4 && back < count; ++back) {
                const std::uint32_t size = bag.GetLine(count - 1 - back, line.data(), 5000);
                if (!IsWellFormedLine(line.data(), size))
                    ++badLines;
                ++linesRead;
            }
            const std::uint32_t older = static_cast<std::uint32_t>(round * 7919 % count);
            if (!IsWellFormedLine(line.data(), bag.GetLine(older, line.data(), 5000)))
                ++badLines;
            readerRunning.Set();
        } while (writing.load());
    }));
    const bool readerStarted = readerRunning.Wait(10000);
    if (!readerStarted)
        writing = false;
    ASSERT_TRUE(readerStarted);
    ASSERT_TRUE(rx.Start([&] {
        std::vector<TermUnit> block(4096);
        for (std::uint64_t sent = 0; sent < rxUnits;) {
            const std::uint64_t n = std::min<std::uint64_t>(block.size(), rxUnits - sent);
            for (std::uint64_t i = 0; i < n; ++i)
                block[i] = RxUnit(sent + i);
            bag.AddUnits(block.data(), static_cast<std::uint32_t>(n));
            sent += n;
        }
    }));
    ASSERT_TRUE(tx.Start([&] {
        for (std::uint64_t k = 0; k < txUnits; ++k)
            bag.AddUnit(TxUnit(k));
    }));
    rx.Join();
    tx.Join();
    writing = false;
    reader.Join();

    EXPECT_EQ(badLines.load(), 0u);
    EXPECT_EQ(badStarts.load(), 0u);
    EXPECT_EQ(badMarks.load(), 0u);
    EXPECT_GT(linesRead.load(), 0u);

    std::vector<TermUnit> units(bag.GetUnitCount());
    ASSERT_EQ(bag.GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())),
              units.size());
    if (rxUnits + txUnits <= CTermDataBag::MAX_UNITS) {
        EXPECT_EQ(units.size(), rxUnits + txUnits) << "nothing lost without trimming";
    } else {
        EXPECT_GT(bag.GetTrimGeneration(), 0u);
    }
    ExpectTailOf(units, DIR_RX, rxUnits, RxUnit);
    ExpectTailOf(units, DIR_TX, txUnits, TxUnit);

    const std::vector<std::uint32_t> expected = SplitLines(units);
    ASSERT_EQ(bag.GetLineCount(), expected.size());
    EXPECT_EQ(bag.GetLastLine(), expected.size() - 1);
    for (std::uint32_t line = 0; line < expected.size(); ++line) {
        if (bag.GetLineStart(line) != expected[line]) {
            ADD_FAILURE() << "line " << line << " starts at " << bag.GetLineStart(line)
                          << ", expected " << expected[line];
            break;
        }
    }
}

TEST(TermDataBagConcurrencyTest, TwoWritersAndAReaderLoseNothing)
{
    RunWritersAndReader(600000, 150000);
}

// Long enough that both limits trim while all three threads run.
TEST(TermDataBagConcurrencyTest, TrimmingWhileWritingAndReadingKeepsTheStoreConsistent)
{
    RunWritersAndReader(2600000, 300000);
}

} // namespace
