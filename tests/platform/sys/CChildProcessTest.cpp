/*
 * Runs real programs with the slave of a pseudo-terminal as their input and output, and talks to
 * them through the master. Standard error takes a separate path through ReadError, so it never
 * mixes with the terminal's bytes. Poll has to report the end before the exit status or the ending
 * signal is checked.
 */
#include "platform/sys/CChildProcess.h"

#include "tests/support/CPtyPair.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Collects the child's standard error until it ends, at most ~5 s.
std::string DrainUntilEnd(CChildProcess& child)
{
    std::string text;
    for (int i = 0; i < 500 && !child.Poll(10); ++i)
        text += child.ReadError();
    // The loop stops as soon as Poll reports the end, before reading in that round, so text
    // written just before the exit is collected here.
    return text + child.ReadError();
}

} // namespace

TEST(ChildProcess, RunsOnTheDescriptorAndReportsStandardErrorAndStatus)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CChildProcess child;
    // Echoes one line from standard input to standard output, then complains and fails.
    ASSERT_TRUE(child.Start({"sh", "-c", "read line; echo \"got $line\"; echo oops >&2; exit 3"},
                            pty.SlaveFd(), "/"));
    ASSERT_TRUE(pty.MasterWrite("hello\n"));
    EXPECT_EQ(pty.MasterRead(10, 5000), "got hello\n");
    EXPECT_EQ(DrainUntilEnd(child), "oops\n");
    EXPECT_TRUE(child.HasEnded());
    EXPECT_EQ(child.ExitStatus(), 3);
    EXPECT_EQ(child.TermSignal(), 0);
}

TEST(ChildProcess, RunsInTheWorkingFolderAndIsEndedByItsId)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CChildProcess child;
    // With exec, sleep takes over the shell's process, so the signal reaches it directly.
    ASSERT_TRUE(child.Start({"sh", "-c", "pwd; exec sleep 30"}, pty.SlaveFd(), "/tmp"));
    EXPECT_EQ(pty.MasterRead(5, 5000), "/tmp\n");
    EXPECT_FALSE(child.Poll(0));
    child.Signal(SIGTERM);
    EXPECT_TRUE(child.Poll(5000));
    EXPECT_EQ(child.TermSignal(), SIGTERM);
    // A child ended by a signal has no exit status, which is told as -1.
    EXPECT_EQ(child.ExitStatus(), -1);
}

TEST(ChildProcess, MissingProgramIsReportedAsNotFound)
{
    CPtyPair pty;
    CChildProcess child;
    EXPECT_FALSE(CChildProcess::IsInPath("kob3-no-such-program"));
    EXPECT_TRUE(CChildProcess::IsInPath("sh"));
    EXPECT_FALSE(child.Start({"kob3-no-such-program"}, pty.SlaveFd(), ""));
    EXPECT_EQ(child.LastError(), ENOENT);
    EXPECT_FALSE(child.IsRunning());
}
