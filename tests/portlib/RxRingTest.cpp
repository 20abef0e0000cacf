// The receive ring of the USB ports: whole transfers or none, wrapping, and the blocking reads.
#include "portlib/CRxRing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Exercises CRxRing from two sides: a writer putting transfers in, and a reader taking bytes with
// or without waiting. Helpers adapt strings to the ring's byte pointers and turn three numbers
// into read timeouts. Tests of a blocked read run the reader on a second thread while the test's
// own thread puts bytes or interrupts. Time checks use wide bounds, so that they tell a wake-up
// from a timeout without depending on exact scheduling.
const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

int Put(CRxRing& ring, const std::string& text)
{
    return ring.Put(Bytes(text), static_cast<int>(text.size()));
}

std::string Take(CRxRing& ring, int maximum)
{
    // The string is made as long as the request, so Get can write straight into it; the resize
    // below then cuts it to the count returned.
    std::string out(static_cast<std::size_t>(maximum), '\0');
    out.resize(
        static_cast<std::size_t>(ring.Get(reinterpret_cast<unsigned char*>(out.data()), maximum)));
    return out;
}

CCommTimeouts Timeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constant)
{
    CCommTimeouts timeouts;
    timeouts.readInterval = interval;
    timeouts.readTotalMultiplier = multiplier;
    timeouts.readTotalConstant = constant;
    return timeouts;
}

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(RxRingTest, TransfersGoInWholeOrNotAtAllAndWrapAround)
{
    CRxRing ring(8);
    ASSERT_TRUE(ring.IsValid());
    EXPECT_TRUE(ring.IsNonBlocking()) << "a new ring returns at once";
    EXPECT_EQ(ring.GetByte(), -1);
    EXPECT_EQ(Put(ring, "abcde"), 5);
    EXPECT_EQ(Put(ring, "fghi"), 0) << "4 bytes do not fit into 3";
    EXPECT_TRUE(ring.HasOverflowed());
    EXPECT_EQ(ring.FillLevel(), 5);
    EXPECT_EQ(ring.GetByte(), 'a');
    // With 'a' gone, taking "bcd" leaves only 'e', so 7 of the 8 bytes are free and the next
    // transfer fills the ring exactly.
    EXPECT_EQ(Take(ring, 3), "bcd");
    EXPECT_EQ(Put(ring, "fghijkl"), 7) << "wraps at the end of the buffer";
    EXPECT_EQ(ring.FillLevel(), 8);
    EXPECT_EQ(Take(ring, 100), "efghijkl");
    EXPECT_EQ(Take(ring, 1), "");

    Put(ring, "xy");
    ring.Reset();
    EXPECT_EQ(ring.FillLevel(), 0);
    EXPECT_FALSE(ring.HasOverflowed());
    EXPECT_EQ(ring.Put(nullptr, 3), 0);
    EXPECT_EQ(ring.Put(Bytes("z"), 0), 0);
}

TEST(RxRingTest, AnEmptyRingTakesNothing)
{
    CRxRing ring(0);
    EXPECT_EQ(Put(ring, "a"), 0);
    EXPECT_EQ(ring.GetByte(), -1);
}

TEST(RxRingTest, ReadsReturnAtOnceWithTheDefaultTimeouts)
{
    CRxRing ring(16);
    unsigned char buffer[10];
    const auto start = Clock::now();
    EXPECT_EQ(ring.ReadWait(buffer, 10), 0);
    EXPECT_EQ(ring.ReadByteWait(), -1);
    Put(ring, "abc");
    EXPECT_EQ(ring.ReadWait(buffer, 10), 3);
    EXPECT_LT(MsSince(start), 1000);
}

TEST(RxRingTest, ABlockingReadEndsAfterItsTotalTimeWithWhatCame)
{
    CRxRing ring(16);
    ring.SetTimeouts(Timeouts(0, 0, 100));
    EXPECT_FALSE(ring.IsNonBlocking());
    Put(ring, "ab");
    unsigned char buffer[10];
    const auto start = Clock::now();
    // Ten bytes are asked for and two are there, so the read waits out its 100 ms constant and
    // then hands over the two.
    EXPECT_EQ(ring.ReadWait(buffer, 10), 2);
    EXPECT_GE(MsSince(start), 90);

    // The multiplier counts per asked byte: 10 × 20 ms.
    ring.SetTimeouts(Timeouts(0, 20, 0));
    const auto second = Clock::now();
    // One byte is asked for, so the budget is 1 × 20 + 0 = 20 ms; the bound of 15 leaves some
    // slack.
    EXPECT_EQ(ring.ReadByteWait(), -1);
    EXPECT_GE(MsSince(second), 15);
}

TEST(RxRingTest, ABlockedReaderWakesWhenItsCountArrives)
{
    CRxRing ring(16);
    // The total of 20 s is longer than the 10 s allowed below, so a reader that is ready in time
    // was woken by its bytes and not by its timeout.
    ring.SetTimeouts(Timeouts(kMaxDword, 0, 20000));
    auto reader = std::async(std::launch::async, [&ring] {
        unsigned char buffer[4] = {};
        const int n = ring.ReadWait(buffer, 4);
        return std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    });
    const auto start = Clock::now();
    Put(ring, "ab");
    Put(ring, "cd");
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "abcd");
    EXPECT_LT(MsSince(start), 10000);
}

TEST(RxRingTest, InterruptWakesAWaitingReaderAndKeepsLaterReadsFromWaiting)
{
    CRxRing ring(16);
    ring.SetTimeouts(Timeouts(kMaxDword, 0, 20000));
    auto reader = std::async(std::launch::async, [&ring] { return ring.ReadByteWait(); });
    // This may run before the reader has begun to wait. Both orders must give -1, because an
    // interrupt holds until Resume.
    ring.Interrupt();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), -1);
    const auto start = Clock::now();
    EXPECT_EQ(ring.ReadByteWait(), -1);
    EXPECT_LT(MsSince(start), 10000);
    ring.Resume();
    Put(ring, "q");
    EXPECT_EQ(ring.ReadByteWait(), 'q');
}

TEST(RxRingTest, TheIntervalBudgetRunsOut)
{
    CRxRing ring(16);
    ring.SetTimeouts(Timeouts(50, 0, 0));
    auto reader = std::async(std::launch::async, [&ring] { return ring.ReadByteWait(); });
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), -1) << "the wait is at least the interval";
    // The wait left its 50 ms budget for the reader's timer to spend.
    EXPECT_FALSE(ring.IntervalTick(30));
    // The first tick leaves 50 - 30 = 20 ms, which the second tick of 30 uses up.
    EXPECT_TRUE(ring.IntervalTick(30));
}

} // namespace
