// Lending the open port to another program: the reader stops, the program talks on the port,
// the reader takes it back afterwards.
#include "platform/sys/CChildProcess.h"
#include "tests/portlib/CPortManFixture.h"

#include <fcntl.h>

namespace {

using PortManHandOverTest = PortManFixture;

TEST_F(PortManHandOverTest, TheProgramGetsTheBytesAndTheReaderTakesThePortBack)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager(true, &m_receiver);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    ASSERT_TRUE(DataFlows(port.Pty(), m_receiver, "before"));

    int fd = -1;
    ASSERT_TRUE(portMan->BeginHandOver(&fd));
    EXPECT_TRUE(portMan->IsHandedOver());
    // The lent descriptor has to block: head starts before any byte is there, and with O_NONBLOCK
    // left on, its first read would fail with EAGAIN instead of waiting.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    int secondFd = -1;
    // A port can be lent only once at a time, so a second request fails until EndHandOver.
    EXPECT_FALSE(portMan->BeginHandOver(&secondFd));

    // The program reads five bytes and writes them back; the reader sees none of them.
    CChildProcess child;
    ASSERT_TRUE(child.Start({"head", "-c", "5"}, fd, ""));
    // Cleared before the master writes, so that anything found later must have come during the
    // loan.
    m_receiver.Clear();
    ASSERT_TRUE(port.Pty().MasterWrite("lent!"));
    EXPECT_EQ(port.Pty().MasterRead(5, kWaitMs), "lent!");
    ASSERT_TRUE(child.Poll(kWaitMs));
    EXPECT_EQ(child.ExitStatus(), 0);
    EXPECT_EQ(m_receiver.WaitData(1, 200), "");

    portMan->EndHandOver();
    EXPECT_FALSE(portMan->IsHandedOver());
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    // The flags are read through the same fd, which shows that the return puts the reader's
    // non-blocking mode back on the open port.
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "after"));
}

TEST_F(PortManHandOverTest, AnOfflineManagerLendsNothing)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager(true, &m_receiver);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    portMan->GoOffline();
    int fd = -1;
    EXPECT_FALSE(portMan->BeginHandOver(&fd));
    // A refused hand-over leaves the caller's variable as it was.
    EXPECT_EQ(fd, -1);
}

TEST_F(PortManHandOverTest, ADeviceUnpluggedWhileLentTakesThePortOffLineOnReturn)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager(true, &m_receiver);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    int fd = -1;
    ASSERT_TRUE(portMan->BeginHandOver(&fd));
    CChildProcess child;
    // cat runs until its input ends, so its exit shows that the unplugging hung up the lent
    // terminal.
    ASSERT_TRUE(child.Start({"cat"}, fd, ""));
    port.Unplug();
    ASSERT_TRUE(child.Poll(kWaitMs));
    portMan->EndHandOver();
    EXPECT_TRUE(WaitState(*portMan, PS_OFFLINE));
}

} // namespace
