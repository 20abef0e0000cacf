// The time-stamp companion of a log file: it round-trips, and one that is truncated, foreign
// or for other data is ignored while the log still loads.
#include "terminal/TimeStampFile.h"

#include "terminal/CTermDataBag.h"
#include "terminal/CTimeIndex.h"
#include "terminal/TermLogFile.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    // The empty braces stand for the end-of-stream iterator.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A store with its index, as a document holds them.
struct CTimedStore {
    // Attached before any data arrives, so the index hears of every block from the first.
    CTimedStore() { bag.SetBlockObserver(&index); }
    // Members are destroyed in reverse order, the index before the store, so the store has to let
    // go of its observer first.
    ~CTimedStore() { bag.SetBlockObserver(nullptr); }
    // Gives one wall time per line, or -1 where the index knows none. Line starts are relative to
    // the oldest unit kept, while the index works with absolute positions, hence the sum with
    // GetFirstPosition.
    std::vector<std::int64_t> LineTimes() const
    {
        std::vector<std::int64_t> times;
        for (std::uint32_t line = 0; line < bag.GetLineCount(); ++line) {
            std::int64_t wall = 0;
            times.push_back(index.WallTimeAt(bag.GetFirstPosition() + bag.GetLineStart(line), wall)
                                ? wall
                                : -1);
        }
        return times;
    }
    CTermDataBag bag;
    CTimeIndex index;
};

class TimeStampFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* line : {"first\r\n", "second\r\n", "third"})
            m_source.bag.AddBytes(reinterpret_cast<const unsigned char*>(line),
                                  static_cast<std::uint32_t>(std::strlen(line)), DIR_RX);
        // Known times instead of the moments of recording: one block per line.
        m_source.index.Clear();
        // With an offset of 0 the recorded times are the wall times themselves.
        m_source.index.SetWallOffsetNs(0);
        // The lines start at units 0, 7 and 15. Nothing has been trimmed, so these are also
        // absolute positions. Times one nanosecond apart expose any rounding or mix-up between
        // lines.
        for (std::uint32_t line = 0; line < 3; ++line)
            m_source.index.Record(m_source.bag.GetLineStart(line),
                                  1'700'000'000'000'000'000 + line);
        ASSERT_TRUE(SaveTermLogFile(m_source.bag, m_log).Succeeded());
        int error = 0;
        ASSERT_TRUE(SaveTimeStampFile(m_source.bag, m_source.index, m_companion, error)) << error;
    }
    // Loads the log and its companion into a fresh store.
    bool Load(CTimedStore& target)
    {
        // The log has to be loaded first, because the companion is checked against the data in the
        // store.
        EXPECT_TRUE(LoadTermLogFile(target.bag, m_log).Succeeded());
        EXPECT_EQ(target.bag.GetUnitCount(), m_source.bag.GetUnitCount()) << "the log loads";
        return LoadTimeStampFile(target.bag, target.index, m_companion);
    }

    // Each path is built from the member above it, so the order of declaration matters.
    CTempDir m_dir;
    const std::string m_log = m_dir.File("session.kob");
    const std::string m_companion = TimeStampPathFor(m_log);
    CTimedStore m_source;
};

TEST_F(TimeStampFileTest, TheCompanionBesideTheLogRoundTrips)
{
    // A .kob name gains a single letter; any other name, with or without an extension, gets .kobt
    // appended whole.
    EXPECT_EQ(m_companion, m_dir.File("session.kobt"));
    EXPECT_EQ(TimeStampPathFor(m_dir.File("plain")), m_dir.File("plain.kobt"));
    EXPECT_EQ(TimeStampPathFor(m_dir.File("trace.txt")), m_dir.File("trace.txt.kobt"));
    CTimedStore target;
    ASSERT_TRUE(Load(target));
    EXPECT_EQ(target.LineTimes(), m_source.LineTimes());
}

TEST_F(TimeStampFileTest, ADamagedForeignOrMismatchedCompanionIsIgnored)
{
    // Every damage that writes the companion starts from these intact bytes, so damages do not add
    // up, and a removed file is created again.
    const std::string good = ReadAll(m_companion);
    const auto changed = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct CDamage {
        const char* name;
        std::function<void()> apply;
    };
    const CDamage kDamages[] = {
        {"missing", [&] { std::filesystem::remove(m_companion); }},
        {"cut in the header", [&] { WriteAll(m_companion, good.substr(0, 20)); }},
        {"cut in the entries", [&] { WriteAll(m_companion, good.substr(0, good.size() - 5)); }},
        {"foreign", [&] { WriteAll(m_companion, changed(0, 'X')); }},
        {"another version", [&] { WriteAll(m_companion, changed(4, 2)); }},
        {"entries out of order", [&] { WriteAll(m_companion, changed(32 + 12, 0x7F)); }},
        {"for other data",
         [&] {
             // The companion is put back intact and the log replaced by one of the same 20 units,
             // different only in its last letter. The length check in Load still passes, so only a
             // comparison of content can reject the companion.
             WriteAll(m_companion, good);
             CTermDataBag other;
             other.AddBytes(reinterpret_cast<const unsigned char*>("first\r\nsecond\r\nthirD"), 20,
                            DIR_RX);
             ASSERT_TRUE(SaveTermLogFile(other, m_log).Succeeded());
         }},
    };
    for (const CDamage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        damage.apply();
        CTimedStore target;
        EXPECT_FALSE(Load(target));
        // Neither entries read before the damage was noticed nor times from loading the log may
        // remain in the index.
        EXPECT_EQ(target.LineTimes(), std::vector<std::int64_t>(3, -1)) << "no times at all";
        // Restores the log in case the damage replaced it, so the table's order does not matter.
        ASSERT_TRUE(SaveTermLogFile(m_source.bag, m_log).Succeeded());
    }
}

} // namespace
