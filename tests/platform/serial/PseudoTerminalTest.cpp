// The pseudo-terminal pair: raw both ways, a non-blocking master, and a hang-up when the
// master goes.
#include "platform/serial/CPseudoTerminal.h"

#include "platform/sys/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(PseudoTerminalTest, CarriesBytesRawBothWaysAndHangsUpTheSlaveWithTheMaster)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.Open()) << pty.LastError();
    ASSERT_TRUE(::isatty(pty.SlaveFd()));
    EXPECT_EQ(pty.SlavePath().rfind("/dev/pts/", 0), 0u);

    // Nothing queued: the master reports it instead of blocking.
    char buffer[16] = {};
    EXPECT_EQ(pty.ReadMaster(buffer, sizeof buffer), 0);

    // A line discipline left cooked would echo, translate the line feed or hold the line.
    const std::string sent = "a\r\nb\x03";
    ASSERT_EQ(pty.WriteMaster(sent.data(), sent.size()), static_cast<long>(sent.size()));
    const CWaitItem slaveReadable[] = {CWaitItem::Readable(pty.SlaveFd())};
    ASSERT_EQ(WaitForAny(slaveReadable, 2000).outcome, EWaitOutcome::Ready);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(pty.SlaveFd(), buffer, 16))),
              sent);
    ASSERT_EQ(::write(pty.SlaveFd(), "\n", 1), 1);
    const CWaitItem masterReadable[] = {CWaitItem::Readable(pty.MasterFd())};
    ASSERT_EQ(WaitForAny(masterReadable, 2000).outcome, EWaitOutcome::Ready);
    EXPECT_EQ(pty.ReadMaster(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], '\n');

    pty.CloseMaster();
    EXPECT_FALSE(pty.IsOpen());
    EXPECT_EQ(::read(pty.SlaveFd(), buffer, sizeof buffer), 0);

    pty.Close();
    EXPECT_EQ(pty.SlaveFd(), -1);
    EXPECT_TRUE(pty.SlavePath().empty());
}

} // namespace
