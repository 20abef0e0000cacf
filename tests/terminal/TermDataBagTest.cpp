// The data store: line splitting, both trimming rules, and the clamped read-out.
#include "terminal/CTermDataBag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr TermUnit kCr = 0x0D;
constexpr TermUnit kLf = 0x0A;

std::vector<std::uint32_t> LineStarts(const CTermDataBag& bag)
{
    std::vector<std::uint32_t> starts;
    for (std::uint32_t line = 0; line < bag.GetLineCount(); ++line)
        starts.push_back(bag.GetLineStart(line));
    return starts;
}

// The buffer is made as large as the limit and then cut to the number of units GetLine reports, so
// a line that does not exist gives an empty vector. The default limit is longer than any line read
// through this helper.
std::vector<TermUnit> Line(const CTermDataBag& bag, std::uint32_t line,
                           std::uint32_t maximum = 5000)
{
    std::vector<TermUnit> units(maximum);
    units.resize(bag.GetLine(line, units.data(), maximum));
    return units;
}

// n units of data byte 'x', none of them a line end.
void AddPlain(CTermDataBag& bag, std::uint32_t n)
{
    const std::vector<TermUnit> units(n, DIR_RX | 'x');
    bag.AddUnits(units.data(), n);
}

// The line count is one more than the number of line ends, because the open last line counts even
// while it holds nothing.
TEST(TermDataBagTest, EmptyStoreHasOneEmptyLine)
{
    CTermDataBag bag;
    EXPECT_EQ(bag.GetUnitCount(), 0u);
    EXPECT_EQ(bag.GetLineCount(), 1u);
    EXPECT_EQ(bag.GetLastLine(), 0u);
    EXPECT_EQ(bag.GetLineStart(0), 0u);
    EXPECT_TRUE(Line(bag, 0).empty());
}

// Every case is fed three ways: unit by unit alternating the direction (so that line ends are
// split over calls and directions), as one batch of units, and as bytes of one direction.
TEST(TermDataBagTest, LinesEndOnCrLfAndCrLf)
{
    struct Case {
        std::string bytes;
        std::vector<std::uint32_t> starts;
    };
    // For "\r\n\n" the CR opens a line at 1, the LF right after it moves that start to 2, and the
    // second LF opens another at 3: {0, 2, 3}. In "\n\r" the order is wrong for a pair, so both
    // end a line: {0, 1, 2}.
    const Case cases[] = {
        {"AB\r\nC", {0, 4}},   {"\r\r", {0, 1, 2}},   {"\n\r", {0, 1, 2}}, {"\r\n\r\n", {0, 2, 4}},
        {"A\n\nB", {0, 2, 3}}, {"\r\n\n", {0, 2, 3}}, {"AB", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::vector<TermUnit> units;
        // Even positions are received, odd ones sent. In "AB\r\nC" the CR at 2 and the LF at 3
        // therefore differ in direction and must still pair.
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            units.push_back(static_cast<unsigned char>(c.bytes[i]) | (i % 2 ? DIR_TX : DIR_RX));

        CTermDataBag single;
        for (TermUnit unit : units)
            EXPECT_FALSE(single.AddUnit(unit));
        CTermDataBag batch;
        EXPECT_FALSE(batch.AddUnits(units.data(), static_cast<std::uint32_t>(units.size())));
        CTermDataBag bytes;
        EXPECT_FALSE(bytes.AddBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    static_cast<std::uint32_t>(c.bytes.size()), DIR_TX));
        for (const CTermDataBag* bag : {&single, &batch, &bytes}) {
            EXPECT_EQ(LineStarts(*bag), c.starts);
            EXPECT_EQ(bag->GetLastLine(), c.starts.size() - 1);
            EXPECT_EQ(bag->GetUnitCount(), units.size());
        }
        // AddBytes gets the direction once for the whole block, so each stored unit has to carry
        // it.
        std::vector<TermUnit> stored(c.bytes.size());
        bytes.GetUnits(0, stored.data(), static_cast<std::uint32_t>(stored.size()));
        for (std::size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(stored[i], static_cast<unsigned char>(c.bytes[i]) | DIR_TX) << i;
    }
}

TEST(TermDataBagTest, LineCopiesIncludeTheirTerminatorAndUnitsKeepTheirDirection)
{
    CTermDataBag bag;
    const TermUnit units[] = {DIR_RX | 'A', DIR_RX | 'B', DIR_RX | kCr, DIR_TX | kLf, DIR_TX | 'C'};
    bag.AddUnits(units, 5);
    EXPECT_EQ(Line(bag, 0), (std::vector<TermUnit>{units, units + 4}));
    EXPECT_EQ(Line(bag, 1), (std::vector<TermUnit>{DIR_TX | 'C'}));
    EXPECT_EQ(Line(bag, 0, 3), (std::vector<TermUnit>{units, units + 3})) << "cut at the maximum";
}

TEST(TermDataBagTest, OutOfRangeReadsAreClamped)
{
    CTermDataBag bag;
    // Lines start at 0 and 3, so 2 is the first line number out of range.
    const TermUnit units[] = {'a', 'b', kCr, 'c', 'd', 'e'};
    bag.AddUnits(units, 6);
    EXPECT_EQ(bag.GetLineCount(), 2u);
    EXPECT_TRUE(Line(bag, 2).empty());
    EXPECT_EQ(bag.GetLineStart(2), 3u) << "the last line's start";
    EXPECT_EQ(bag.GetLineStart(~0u), 3u);

    TermUnit buffer[16];
    EXPECT_EQ(bag.GetUnits(3, buffer, 16), 3u);
    EXPECT_EQ(buffer[0], 'c');
    // 6 is just past the last unit and 7 is beyond it, where an unchecked 6 - 7 would wrap to a
    // huge count.
    EXPECT_EQ(bag.GetUnits(6, buffer, 16), 0u);
    EXPECT_EQ(bag.GetUnits(7, buffer, 16), 0u);
    // In 32 bits 1 + 4,294,967,295 is 0, so a check on that sum would pass wrongly; five units
    // remain after the first.
    EXPECT_EQ(bag.GetUnits(1, buffer, ~0u), 5u) << "first + count past the end does not wrap";
}

TEST(TermDataBagTest, ClearForgetsEverythingIncludingTheLastCr)
{
    CTermDataBag bag;
    const TermUnit units[] = {'a', kCr};
    bag.AddUnits(units, 2);
    bag.Clear();
    EXPECT_EQ(bag.GetUnitCount(), 0u);
    EXPECT_EQ(bag.GetLineCount(), 1u);
    EXPECT_EQ(bag.GetLastLine(), 0u);
    bag.AddUnit(kLf);
    EXPECT_EQ(LineStarts(bag), (std::vector<std::uint32_t>{0, 1})) << "LF no longer pairs with CR";
}

TEST(TermDataBagTest, TheLineLimitDropsAThirdOfTheLines)
{
    CTermDataBag bag;
    // Line j is two units: a marker byte, then CR.
    for (std::uint32_t line = 0; line < CTermDataBag::MAX_LINES - 1; ++line) {
        // The markers run from 0x20 to 0x79, so none is a line end. ASSERT stops at the first
        // failure instead of reporting it for up to 200,000 units.
        ASSERT_FALSE(bag.AddUnit(DIR_RX | (0x20 + line % 90)));
        ASSERT_FALSE(bag.AddUnit(DIR_RX | kCr));
    }
    // 99,999 ended lines plus the open one reach the limit exactly, and that does not trim yet.
    EXPECT_EQ(bag.GetLineCount(), CTermDataBag::MAX_LINES);
    EXPECT_FALSE(bag.AddUnit(DIR_RX | (0x20 + (CTermDataBag::MAX_LINES - 1) % 90)));
    EXPECT_TRUE(bag.AddUnit(DIR_RX | kCr)) << "line start 100001 is created";

    // Of 100,001 line starts 33,333 go, which leaves 66,668. They take 66,666 of the 200,000 units
    // with them, leaving 133,334. The last line, 66,667, is the empty one after the final CR.
    EXPECT_EQ(bag.GetLineCount(), 66668u);
    EXPECT_EQ(bag.GetLastLine(), 66667u);
    EXPECT_EQ(bag.GetLineStart(0), 0u);
    EXPECT_EQ(bag.GetUnitCount(), 2u * 66667);
    EXPECT_EQ(Line(bag, 0), (std::vector<TermUnit>{DIR_RX | (0x20 + 33333 % 90), DIR_RX | kCr}));
    EXPECT_EQ(bag.GetLineStart(66666), 2u * 66666);
    EXPECT_FALSE(bag.AddUnit(DIR_RX | 'z')) << "only the call that trimmed says so";
}

TEST(TermDataBagTest, TheUnitLimitCutsASingleLineInTheMiddle)
{
    CTermDataBag bag;
    std::vector<TermUnit> units(CTermDataBag::MAX_UNITS);
    // No value here is a line end, so the whole store is one line and there is no earlier line to
    // drop.
    for (std::uint32_t i = 0; i < units.size(); ++i)
        units[i] = DIR_RX | (0x20 + i % 90);
    bag.AddUnits(units.data(), CTermDataBag::MAX_UNITS);
    EXPECT_EQ(bag.GetUnitCount(), CTermDataBag::MAX_UNITS);

    // Unit 2,097,151 passes the limit. The cut removes UNITS_TO_DROP, 1,048,575 units, from the
    // front of the only line and leaves 1,048,576, the new one included.
    EXPECT_TRUE(bag.AddUnit(DIR_TX | 'y'));
    EXPECT_EQ(bag.GetUnitCount(), 1048576u);
    EXPECT_EQ(bag.GetLineCount(), 1u);
    TermUnit first = 0;
    ASSERT_EQ(bag.GetUnits(0, &first, 1), 1u);
    EXPECT_EQ(first, units[CTermDataBag::UNITS_TO_DROP]);
}

TEST(TermDataBagTest, TheUnitLimitDropsWholeLinesWhereItCan)
{
    CTermDataBag bag;
    AddPlain(bag, 9);
    bag.AddUnit(DIR_RX | kCr);
    AddPlain(bag, CTermDataBag::MAX_UNITS - 10);
    EXPECT_EQ(bag.GetUnitCount(), CTermDataBag::MAX_UNITS);

    // No line starts at or after unit 1,048,575: all but the last line go, 10 units.
    EXPECT_TRUE(bag.AddUnit(DIR_RX | 'x'));
    EXPECT_EQ(bag.GetUnitCount(), CTermDataBag::MAX_UNITS + 1 - 10);
    EXPECT_EQ(bag.GetLineCount(), 1u);

    // Dropping ten units left the store nine short of the limit. Nine more fill it without a trim,
    // and the next one finds a single line, so this time the cut falls inside it.
    AddPlain(bag, 9);
    EXPECT_EQ(bag.GetUnitCount(), CTermDataBag::MAX_UNITS);
    EXPECT_TRUE(bag.AddUnit(DIR_RX | 'x'));
    EXPECT_EQ(bag.GetUnitCount(), 1048576u);
}

TEST(TermDataBagTest, BlockAppendsTellWhetherTheyTrimmedAnywhereAndEachTrimCounts)
{
    // In the last case the trim happens on the first unit and the two after it do not trim, so the
    // result must cover the whole block and not just its last unit.
    struct CCase {
        const char* m_what;
        std::string m_bytes;
        bool m_trims;
    } cases[] = {
        {"no line end", "AB", false},
        {"a line end on the last byte", "AB\n", true},
        {"a line end on the first byte", "\nAB", true},
    };
    // One line short of the line limit: the next line end trims.
    const std::vector<TermUnit> lineEnds(CTermDataBag::MAX_LINES - 1, DIR_RX | kLf);
    for (const CCase& test : cases) {
        for (const bool asBytes : {false, true}) {
            SCOPED_TRACE(std::string(test.m_what) + (asBytes ? ", as bytes" : ", as units"));
            // A trim takes the store well below the limit, so each run needs a fresh one.
            CTermDataBag bag;
            ASSERT_FALSE(
                bag.AddUnits(lineEnds.data(), static_cast<std::uint32_t>(lineEnds.size())));
            const std::uint32_t generation = bag.GetTrimGeneration();
            std::vector<TermUnit> units;
            for (const char c : test.m_bytes)
                units.push_back(static_cast<unsigned char>(c) | DIR_TX);
            const auto count = static_cast<std::uint32_t>(units.size());
            const bool trimmed =
                asBytes ? bag.AddBytes(reinterpret_cast<const unsigned char*>(test.m_bytes.data()),
                                       count, DIR_TX)
                        : bag.AddUnits(units.data(), count);
            EXPECT_EQ(trimmed, test.m_trims);
            // Exactly one step: the units that follow the trim in the same block must not raise
            // the generation again.
            EXPECT_EQ(bag.GetTrimGeneration(), generation + (test.m_trims ? 1 : 0));
        }
    }
}

// A view that saw the store before a trim may see more units afterwards than it saw then: only
// the generation in its mark tells it that what it drew has moved.
TEST(TermDataBagTest, TheUnitMarkTellsATrimThatGrewAgainFromGrowth)
{
    CTermDataBag bag;
    // Two units short of the limit, so the next single unit still fits and the pair after it does
    // not.
    AddPlain(bag, CTermDataBag::MAX_UNITS - 2);
    const CTermDataBag::CUnitMark first = bag.GetUnitMark();
    EXPECT_EQ(first.unitCount, CTermDataBag::MAX_UNITS - 2);
    AddPlain(bag, 1);
    const CTermDataBag::CUnitMark seen = bag.GetUnitMark();
    EXPECT_EQ(seen.trimGeneration, first.trimGeneration) << "growth alone keeps it";
    EXPECT_EQ(seen.unitCount, first.unitCount + 1);

    const std::vector<TermUnit> two(2, DIR_RX | 'y');
    EXPECT_TRUE(bag.AddUnits(two.data(), 2)) << "the unit limit is passed inside the block";
    // Refills to one unit more than the view saw, whatever the trim left. By its count alone the
    // store seems to have grown by one unit, although about half of it was dropped in between.
    AddPlain(bag, seen.unitCount + 1 - bag.GetUnitCount());
    const CTermDataBag::CUnitMark now = bag.GetUnitMark();
    EXPECT_GT(now.unitCount, seen.unitCount);
    EXPECT_EQ(now.trimGeneration, seen.trimGeneration + 1);
    EXPECT_EQ(bag.GetTrimGeneration(), now.trimGeneration);

    bag.Clear();
    // One step for the trim and one for the Clear: a view has to redraw after either.
    EXPECT_EQ(bag.GetUnitMark().trimGeneration, seen.trimGeneration + 2);
    EXPECT_EQ(bag.GetUnitMark().unitCount, 0u);
    bag.Clear();
    EXPECT_EQ(bag.GetTrimGeneration(), seen.trimGeneration + 3) << "an empty store's Clear counts";
}

// A CR that completes a 2,097,151-unit store takes its whole line with it; the LF that follows
// has nothing to pair with and must not move line 0 off unit 0.
TEST(TermDataBagTest, LfAfterATrimmedAwayCrEndsALineOfItsOwn)
{
    CTermDataBag bag;
    AddPlain(bag, CTermDataBag::MAX_UNITS);
    // The CR opens a line at 2,097,151, past the units to be dropped, so everything before that
    // start goes and one empty line is left. Without a line end, as in the single-line test above,
    // the cut would have kept the tail.
    EXPECT_TRUE(bag.AddUnit(DIR_RX | kCr));
    EXPECT_EQ(bag.GetUnitCount(), 0u);
    EXPECT_EQ(bag.GetLineCount(), 1u);

    bag.AddUnit(DIR_RX | kLf);
    EXPECT_EQ(LineStarts(bag), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(Line(bag, 0), (std::vector<TermUnit>{DIR_RX | kLf}));
}

} // namespace
