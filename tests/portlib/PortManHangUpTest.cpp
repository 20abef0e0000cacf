// A device that hangs up is a departure: a virtual port whose owning program is killed (socat
// leaves its links behind), a USB converter whose node hangs up before its removal event.
// The manager goes off line once and follows the path to the device's return.
#include "platform/devices/TtyNodes.h"
#include "portlib/PortEvents.h"
#include "tests/portlib/CPortManFixture.h"
#include "tests/support/CChildProgram.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kDeviceEvents = kPevDeviceBack | kPevDeviceGone;

int CountEvents(CRecordingReceiver& receiver, std::uint32_t word)
{
    int count = 0;
    for (const CRecordingReceiver::CEventRecord& event : receiver.Events())
        count += event.word == word ? 1 : 0;
    return count;
}

class PortManHangUpTest : public PortManFixture {
protected:
    // socat between two pseudo-terminals: the terminal's port under m_portLink, the peer's
    // under m_peerLink. True once both are there.
    bool StartOwner()
    {
        // A link left behind may lead to a pseudo-terminal handed to someone else by now; the
        // peer's own one is made anew.
        ::unlink(m_peerLink.c_str());
        if (!m_owner.Start({"socat", "pty,raw,echo=0,link=" + m_portLink,
                            "pty,raw,echo=0,link=" + m_peerLink}))
            return false;
        // socat makes the second link last.
        return WaitUntil([&] { return InspectTtyNode(m_peerLink).has_value(); });
    }

    // The peer writes numbered messages; every one reaches the terminal's receiver.
    bool MessagesArrive(int round)
    {
        CUniqueFd peer(::open(m_peerLink.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        // Raw on its own: socat may set its end up only after it made the link.
        termios mode{};
        if (!peer || ::tcgetattr(peer.Get(), &mode) != 0)
            return false;
        ::cfmakeraw(&mode);
        if (::tcsetattr(peer.Get(), TCSANOW, &mode) != 0)
            return false;
        m_receiver.Clear();
        std::string all;
        for (int i = 0; i < 10; ++i) {
            char message[32];
            const int length = std::snprintf(message, sizeof message, "r%02d m%d\n", round, i);
            if (::write(peer.Get(), message, static_cast<std::size_t>(length)) != length)
                return false;
            all.append(message, static_cast<std::size_t>(length));
        }
        const std::string got = m_receiver.WaitData(all.size());
        EXPECT_EQ(got, all);
        return got == all;
    }

    std::string m_portLink = LinkPath("socat0");
    std::string m_peerLink = m_folder.File("peer");
    CChildProgram m_owner;
};

TEST_F(PortManHangUpTest, AKilledOwnerOfAVirtualPortIsADepartureAndItsSuccessorIsFollowed)
{
    if (!StartOwner())
        GTEST_SKIP() << "socat is needed (scripts/setup-debian installs it)";
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(m_portLink, nullptr, 4096));
    ASSERT_TRUE(MessagesArrive(0));
    for (int round = 1; round <= 50; ++round) {
        SCOPED_TRACE(round);
        m_receiver.Clear();
        m_owner.Kill(SIGKILL);
        ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
        ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
        EXPECT_FALSE(portMan->Write(reinterpret_cast<const unsigned char*>("x"), 1));

        ASSERT_TRUE(StartOwner());
        ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
        ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
        EXPECT_EQ(CountEvents(m_receiver, kPevDeviceGone), 1);
        ASSERT_TRUE(MessagesArrive(round));
    }
}

// The watched link stays, but the link it leads through (in a folder nobody watches) was
// retargeted before the old device hung up: no arrival comes, the path leads to a new port
// at once.
TEST_F(PortManHangUpTest, AfterAHangUpAPathThatLeadsToAnotherPortAlreadyIsReopened)
{
    const std::string inner = m_folder.File("inner");
    const std::string outer = LinkPath("outer");
    auto pOld = std::make_unique<CPtyPair>();
    CPtyPair fresh;
    ASSERT_EQ(::symlink(pOld->SlavePath().c_str(), inner.c_str()), 0);
    ASSERT_EQ(::symlink(inner.c_str(), outer.c_str()), 0);
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(outer, nullptr, 4096));
    ASSERT_TRUE(DataFlows(*pOld, m_receiver, "old"));

    m_receiver.Clear();
    ASSERT_EQ(::unlink(inner.c_str()), 0);
    ASSERT_EQ(::symlink(fresh.SlavePath().c_str(), inner.c_str()), 0);
    pOld->CloseMaster();
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceGone), 1);
    EXPECT_TRUE(DataFlows(fresh, m_receiver, "fresh"));
    ::unlink(outer.c_str());
    ::unlink(inner.c_str());
}

// The node hangs up first, the removal comes after: one departure, and one return.
TEST_F(PortManHangUpTest, AUsbNodeThatHangsUpBeforeItsRemovalLeavesOnceAndComesBackOnce)
{
    auto pPty = std::make_unique<CPtyPair>();
    const CRawDevice device = UsbTtyOn(*pPty);
    m_source.SetDevices({device});
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort("ttyUSB7", nullptr, 4096));
    ASSERT_TRUE(DataFlows(*pPty, m_receiver, "before"));

    m_receiver.Clear();
    pPty->CloseMaster();
    ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    m_source.Unplug(device.sysPath);

    // The arrival is handled after the removal, on the same thread.
    pPty = std::make_unique<CPtyPair>();
    m_source.Plug(UsbTtyOn(*pPty));
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceGone), 1);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceBack), 1);
    EXPECT_TRUE(DataFlows(*pPty, m_receiver, "after"));
}

} // namespace
