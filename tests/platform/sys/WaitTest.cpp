// Events and the wait on several of them.
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"
#include "platform/sys/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

using namespace std::chrono;
using Clock = steady_clock;

TEST(EventTest, StartsClearAndStaysSetUntilReset)
{
    CEvent event;
    ASSERT_TRUE(event.IsValid());
    EXPECT_FALSE(event.IsSet());
    // Set twice on purpose: if sets are counted, the count now stands at 2, and the single Reset
    // further down must still leave the event clear.
    ASSERT_TRUE(event.Set());
    ASSERT_TRUE(event.Set());
    // Manual reset: every look sees it set, however often it is looked at.
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet());
    // Reset drains the whole counter, not just one Set.
    ASSERT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSet());
    EXPECT_TRUE(event.Reset()) << "resetting a clear event is not an error";
}

TEST(EventTest, SetBeforeTheWaitIsNotLost)
{
    CEvent event;
    event.Set();
    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(10000));
    // The bound is half the time-out, so a wait that notices the earlier Set only when its 10 s
    // run out fails here.
    EXPECT_LT(Clock::now() - start, seconds(5));
}

TEST(EventTest, SetFromAnotherThreadWakesTheWaiter)
{
    CEvent event;
    CThread setter;
    ASSERT_TRUE(setter.Start([&] {
        // The pause gives the test thread time to block in Wait. If it is slower than that, the
        // test still holds, because the event stays set.
        SleepMs(20);
        event.Set();
    }));
    EXPECT_TRUE(event.Wait(10000));
    setter.Join();
}

TEST(WaitTest, LowestReadyIndexWins)
{
    CEvent events[4];
    const CWaitItem items[] = {CWaitItem::Of(events[0]), CWaitItem::Of(events[1]),
                               CWaitItem::Of(events[2]), CWaitItem::Of(events[3])};
    struct Case {
        std::initializer_list<int> set;
        std::size_t expected;
    };
    // Each case lists the events to set, in that order, and the index expected back. {2, 1} sets
    // the higher one first and still expects 1, so position in items decides, not the order of
    // setting.
    const Case cases[] = {{{3}, 3}, {{1, 3}, 1}, {{2, 1}, 1}, {{0, 1, 2, 3}, 0}, {{3, 2}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Events stay set until reset. Without this loop, event 0 from the fourth case would make
        // the last one answer 0 instead of 2.
        for (CEvent& event : events)
            event.Reset();
        for (int index : c.set)
            events[index].Set();
        const CWaitResult result = WaitForAny(items, 1000);
        ASSERT_EQ(result.outcome, EWaitOutcome::Ready);
        EXPECT_EQ(result.index, c.expected);
        EXPECT_FALSE(result.hangup);
    }
}

TEST(WaitTest, TimeoutIsReportedAsSuch)
{
    CEvent a, b;
    const CWaitItem items[] = {CWaitItem::Of(a), CWaitItem::Of(b)};
    EXPECT_EQ(WaitForAny(items, 0).outcome, EWaitOutcome::Timeout);
    const auto start = Clock::now();
    EXPECT_EQ(WaitForAny(items, 50).outcome, EWaitOutcome::Timeout);
    EXPECT_GE(Clock::now() - start, milliseconds(50));
}

TEST(WaitTest, BadDescriptorIsAFailureWithItsIndex)
{
    CEvent event;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The number is kept while both ends are closed. The event was made before that, since a
    // descriptor opened afterwards could be given this same number and make the item valid.
    const int closedFd = pipeFds[0];
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    const CWaitItem items[] = {CWaitItem::Of(event), CWaitItem::Readable(closedFd)};
    const CWaitResult result = WaitForAny(items, 1000);
    EXPECT_EQ(result.outcome, EWaitOutcome::Failed);
    EXPECT_EQ(result.index, 1u);
    EXPECT_EQ(result.error, EBADF);
}

TEST(WaitTest, HangupOfADescriptorIsReadyWithTheHangupMark)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[1]);
    CEvent event;
    const CWaitItem items[] = {CWaitItem::Of(event), CWaitItem::Readable(pipeFds[0])};
    const CWaitResult result = WaitForAny(items, 1000);
    EXPECT_EQ(result.outcome, EWaitOutcome::Ready);
    EXPECT_EQ(result.index, 1u);
    EXPECT_TRUE(result.hangup);
    ::close(pipeFds[0]);
}

// A real handler is needed: an ignored signal does not interrupt a blocking call, and the default
// action of SIGUSR1 ends the process.
void IgnoreSignal(int) {}

TEST(WaitTest, SignalsDoNotShortenOrLengthenTheTimeout)
{
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);

    std::atomic<bool> done{false};
    // Taken on the test thread; inside the lambda, pthread_self() would name the interrupter.
    const pthread_t waiter = ::pthread_self();
    CThread interrupter;
    // About one second of signals, then quiet, so a wait that restarts its full time after
    // every signal still ends, but late.
    ASSERT_TRUE(interrupter.Start([&] {
        for (int i = 0; i < 100 && !done; ++i) {
            ::pthread_kill(waiter, SIGUSR1);
            SleepMs(10);
        }
    }));
    CEvent event;
    const auto start = Clock::now();
    const CWaitResult result = WaitForAny({std::array{CWaitItem::Of(event)}}, 200);
    const auto elapsed = Clock::now() - start;
    done = true;
    interrupter.Join();

    EXPECT_EQ(result.outcome, EWaitOutcome::Timeout);
    EXPECT_GE(elapsed, milliseconds(200));
    // A wait that starts its 200 ms afresh on each signal would end after about 100 * 10 + 200 =
    // 1200 ms, beyond this limit.
    EXPECT_LT(elapsed, seconds(1));
}

TEST(ThreadTest, StartJoinAndNoSecondStartWhileRunning)
{
    // Keeps the first body running, so the second Start is sure to meet a running thread.
    CEvent release;
    std::atomic<int> runs{0};
    CThread thread;
    ASSERT_TRUE(thread.Start(
        [&] {
            ++runs;
            release.Wait(10000);
        },
        CThread::EPriority::Highest));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start([&] { ++runs; }));
    release.Set();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    // Still 1: the refused Start did not run its callable, neither at once nor after the first
    // body ended.
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    thread.Join();
    EXPECT_EQ(runs, 2);
}

} // namespace
