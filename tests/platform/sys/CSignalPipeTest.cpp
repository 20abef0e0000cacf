// The signal pipe: a caught signal is a readable byte, the first one restores the default,
// the handling of before comes back, one holder at a time, and a pipe that cannot be made.
#include "platform/sys/CSignalPipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using CHandler = void (*)(int);

CHandler Disposition(int signalNumber)
{
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

bool IsReadable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// Ignores both signals for the test, so that a fault of the pipe cannot end the test program,
// and gives them back their default at the end.
class SignalPipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const int signalNumber : {SIGTERM, SIGHUP})
            ASSERT_NE(::signal(signalNumber, SIG_IGN), SIG_ERR);
    }
    void TearDown() override
    {
        for (const int signalNumber : {SIGTERM, SIGHUP})
            ::signal(signalNumber, SIG_DFL);
    }
};

TEST_F(SignalPipeTest, ASignalIsAWakeUpOnThePipeAndTheOldHandlingComesBack)
{
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        CSignalPipe pipe;
        EXPECT_EQ(pipe.ReadFd(), -1);
        ASSERT_TRUE(pipe.Install()) << pipe.GetErrorNumber();
        EXPECT_TRUE(pipe.IsInstalled());
        ASSERT_GE(pipe.ReadFd(), 0);
        EXPECT_NE(Disposition(SIGTERM), SIG_IGN);
        EXPECT_NE(Disposition(SIGHUP), SIG_IGN);
        EXPECT_FALSE(IsReadable(pipe.ReadFd()));
        EXPECT_FALSE(pipe.TakeSignals());
        EXPECT_EQ(pipe.GetErrorNumber(), 0);

        // raise() runs the handler before it returns.
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_TRUE(IsReadable(pipe.ReadFd()));
        // A second signal would end a program that hangs while closing.
        EXPECT_EQ(Disposition(signalNumber), SIG_DFL);
        EXPECT_TRUE(pipe.TakeSignals());
        EXPECT_FALSE(IsReadable(pipe.ReadFd()));
        EXPECT_FALSE(pipe.TakeSignals());

        pipe.Uninstall();
        EXPECT_FALSE(pipe.IsInstalled());
        EXPECT_EQ(pipe.ReadFd(), -1);
        EXPECT_EQ(Disposition(SIGTERM), SIG_IGN);
        EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
        pipe.Uninstall(); // twice is nothing
    }
}

TEST_F(SignalPipeTest, SignalsBeforeTheReadAreOneWakeUpAndTheDestructorRestores)
{
    {
        CSignalPipe pipe;
        ASSERT_TRUE(pipe.Install());
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_TRUE(pipe.TakeSignals());
        EXPECT_FALSE(pipe.TakeSignals());
    }
    EXPECT_EQ(Disposition(SIGTERM), SIG_IGN);
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
}

TEST_F(SignalPipeTest, OneHolderAtATime)
{
    CSignalPipe first;
    ASSERT_TRUE(first.Install());
    EXPECT_FALSE(first.Install());
    EXPECT_EQ(first.GetErrorNumber(), EBUSY);
    EXPECT_TRUE(first.IsInstalled());

    CSignalPipe second;
    EXPECT_FALSE(second.Install());
    EXPECT_EQ(second.GetErrorNumber(), EBUSY);
    EXPECT_FALSE(second.IsInstalled());
    // The holder still gets the signal.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(first.TakeSignals());

    first.Uninstall();
    EXPECT_EQ(Disposition(SIGTERM), SIG_IGN);
    ASSERT_TRUE(second.Install());
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_TRUE(second.TakeSignals());
}

TEST_F(SignalPipeTest, APipeThatCannotBeMadeLeavesTheSignalsAsTheyWere)
{
    // The lowest free descriptor as the limit: no new descriptor can be opened.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    CSignalPipe pipe;
    const bool installed = pipe.Install();
    const int reason = pipe.GetErrorNumber();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);

    EXPECT_FALSE(installed);
    EXPECT_EQ(reason, EMFILE);
    EXPECT_FALSE(pipe.IsInstalled());
    EXPECT_EQ(pipe.ReadFd(), -1);
    EXPECT_EQ(Disposition(SIGTERM), SIG_IGN);
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    // Nothing is held: the next try succeeds.
    EXPECT_TRUE(pipe.Install());
}

} // namespace
