// The arrival times beside the data store: trims keep index and store aligned, so that every
// line left, the first one included, keeps the time of the block it began in.
#include "terminal/CTermDataBag.h"
#include "terminal/CTimeIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// A store whose blocks are told to a time index; the test keeps its own list of the blocks'
// positions and times.
class CTimedStore {
public:
    CTimedStore() { m_bag.SetBlockObserver(&m_index); }
    ~CTimedStore() { m_bag.SetBlockObserver(nullptr); }

    void Add(const std::string& bytes, TermUnit direction = DIR_RX)
    {
        const std::uint64_t position = m_bag.GetFirstPosition() + m_bag.GetUnitCount();
        m_bag.AddBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()), direction);
        m_blocks[position] = m_index.GetEntry(m_index.GetCount() - 1).monotonicNs;
    }
    // The time the index gives for the line, and the one of the block it began in.
    void ExpectLineTime(std::uint32_t line) const
    {
        const std::uint64_t start = m_bag.GetFirstPosition() + m_bag.GetLineStart(line);
        auto block = m_blocks.upper_bound(start);
        ASSERT_NE(block, m_blocks.begin());
        --block;
        std::int64_t wall = 0;
        ASSERT_TRUE(m_index.WallTimeAt(start, wall)) << "line " << line;
        EXPECT_EQ(wall - m_index.GetWallOffsetNs(), block->second) << "line " << line;
    }

    CTermDataBag m_bag;
    CTimeIndex m_index;
    std::map<std::uint64_t, std::int64_t> m_blocks;
};

TEST(TimeIndexTest, TrimsKeepEveryLineWithTheTimeOfItsBlock)
{
    struct CTrimCase {
        const char* name;
        std::function<void(CTimedStore&)> fill;
    };
    const CTrimCase kCases[] = {
        {"too many lines, one block each",
         [](CTimedStore& store) {
             for (std::uint32_t i = 0; i < CTermDataBag::MAX_LINES + 10; ++i)
                 store.Add("x" + std::to_string(i) + "\r\n", i % 2 ? DIR_TX : DIR_RX);
         }},
        {"too many units in long lines, each in two blocks",
         [](CTimedStore& store) {
             const std::string half(3000, 'y');
             for (int i = 0; i < 800; ++i) {
                 store.Add(half);
                 store.Add(half + "\r\n");
             }
         }},
        {"one line longer than the store",
         [](CTimedStore& store) {
             const std::string block(100000, 'z');
             for (int i = 0; i < 30; ++i)
                 store.Add(block);
         }},
    };
    for (const CTrimCase& test : kCases) {
        SCOPED_TRACE(test.name);
        CTimedStore store;
        test.fill(store);
        ASSERT_GT(store.m_bag.GetFirstPosition(), 0u) << "the store trimmed";
        const std::uint32_t lines = store.m_bag.GetLineCount();
        for (const std::uint32_t line : {0u, 1u, lines / 2, lines - 1})
            if (line < lines)
                store.ExpectLineTime(line);
    }
}

TEST(TimeIndexTest, AClearEmptiesItAndAFullRingForgetsTheOldestBlocks)
{
    CTimedStore store;
    store.Add("a\r\n");
    store.m_bag.Clear();
    EXPECT_EQ(store.m_index.GetCount(), 0u);
    std::int64_t wall = 0;
    EXPECT_FALSE(store.m_index.WallTimeAt(0, wall));

    CTimeIndex small(4);
    for (std::uint64_t position = 0; position < 6; ++position)
        small.Record(position * 10, static_cast<std::int64_t>(position));
    EXPECT_EQ(small.GetCount(), 4u);
    EXPECT_FALSE(small.WallTimeAt(15, wall)) << "the block at 10 is gone";
    ASSERT_TRUE(small.WallTimeAt(25, wall));
    EXPECT_EQ(wall - small.GetWallOffsetNs(), 2);
    ASSERT_TRUE(small.WallTimeAt(1000, wall));
    EXPECT_EQ(wall - small.GetWallOffsetNs(), 5);
}

} // namespace
