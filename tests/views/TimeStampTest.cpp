// Arrival times of what the reader thread records from a pseudo-terminal fed line by line.
#include "tests/views/TermViewFixture.h"

#include <chrono>
#include <string>

namespace {

std::int64_t WallNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST_F(TermViewTest, ReaderStampsLieBetweenTheWriteAndItsArrivalAndRise)
{
    OpenViews();
    // The wall-clock offset is taken once; a millisecond covers its rounding and any step of
    // the system clock in between is not expected during a test.
    constexpr std::int64_t kSlackNs = 1'000'000;
    std::int64_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string line = "line " + std::to_string(i) + "\r\n";
        const std::uint32_t before = m_doc->GetUnitCount();
        const std::int64_t written = WallNowNs();
        ASSERT_TRUE(m_pty.MasterWrite(line));
        ASSERT_TRUE(WaitUntil([&] { return m_doc->GetUnitCount() >= before + line.size(); }));
        const std::int64_t seen = WallNowNs();
        std::int64_t stamp = 0;
        ASSERT_TRUE(m_doc->GetLineTime(static_cast<std::uint32_t>(i), stamp));
        EXPECT_GE(stamp, written - kSlackNs);
        EXPECT_LE(stamp, seen + kSlackNs);
        EXPECT_GT(stamp, previous);
        previous = stamp;
    }
}

} // namespace
