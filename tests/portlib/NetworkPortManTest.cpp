// A port manager with a network port: the errors a user can act on, and a lost connection as
// a departure that the manager follows with growing pauses until the peer is back, or until
// the user closes the port.
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"
#include "tests/portlib/CPortManFixture.h"
#include "tests/support/CSer2Net.h"
#include "tests/support/CTcpTestPeer.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kDeviceEvents = kPevDeviceBack | kPevDeviceGone;

int CountEvents(CRecordingReceiver& receiver, std::uint32_t word)
{
    int count = 0;
    for (const CRecordingReceiver::CEventRecord& event : receiver.Events())
        count += event.word == word ? 1 : 0;
    return count;
}

class NetworkPortManTest : public PortManFixture {
protected:
    bool PeerDataFlows(const std::string& text)
    {
        m_receiver.Clear();
        return m_peer.Send(text) && m_receiver.WaitData(text.size()) == text;
    }

    CTcpTestPeer m_peer;
};

TEST_F(NetworkPortManTest, FailedOpensSayWhy)
{
    struct CCase {
        std::string name;
        unsigned messageId;
    };
    const CCase cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(FreeTcpPort()),
         ResourceIds::kNetworkConnectionRefused},
        {"rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort()),
         ResourceIds::kNetworkConnectionRefused},
        {"tcp://127.0.0.1", ResourceIds::kNetworkNameInvalid},
        {"tcp://127.0.0.1:0", ResourceIds::kNetworkNameInvalid},
        {"rfc2217://127.0.0.1:65536", ResourceIds::kNetworkNameInvalid},
        {"tcp://::1:2217", ResourceIds::kNetworkNameInvalid},
    };
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(portMan->OpenPort(test.name, nullptr, 4096));
        EXPECT_EQ(portMan->GetErrorMessageId(), static_cast<int>(test.messageId));
        EXPECT_NE(portMan->GetState(), PS_OPEN);
    }
}

TEST_F(NetworkPortManTest, OpensByNameWithTheNameAsDisplayName)
{
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(m_peer.Name("tcp"), nullptr, 4096));
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_EQ(portMan->GetStatusText(), m_peer.Name("tcp"));
    EXPECT_TRUE(PeerDataFlows("hello"));
    const unsigned char reply[] = {'o', 'k', 0xFF};
    EXPECT_TRUE(portMan->Write(reply, 3));
    EXPECT_EQ(m_peer.Receive(3), "ok\xFF");
}

// The peer goes away and comes back after the first reconnect has failed: one departure,
// reconnects after 1 s and 2 s more, and data flows again.
TEST_F(NetworkPortManTest, ALostConnectionIsADepartureThatEndsWhenThePeerIsBack)
{
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(m_peer.Name("tcp"), nullptr, 4096));
    ASSERT_TRUE(m_peer.Accept());
    ASSERT_TRUE(PeerDataFlows("before"));

    const auto gone = Clock::now();
    m_peer.StopListening();
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    EXPECT_TRUE(m_list.IsPresent(m_peer.Name("tcp"))) << "a network port stays listed";
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(m_peer.Listen());
    ASSERT_TRUE(m_peer.Accept(15000));
    const auto back = Clock::now();
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    // Pauses of 1 s and 2 s: with 1 s each the second try would have come at 2 s.
    EXPECT_GE(back - gone, 2500ms) << "the second try comes 1 s + 2 s after the departure";
    EXPECT_LT(back - gone, 12s);
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceGone), 1);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceBack), 1);
    EXPECT_TRUE(PeerDataFlows("after"));
}

TEST_F(NetworkPortManTest, AUsersCloseEndsTheReconnects)
{
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(m_peer.Name("tcp"), nullptr, 4096));
    ASSERT_TRUE(m_peer.Accept());
    m_peer.CloseConnection();
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    const auto start = Clock::now();
    portMan->GoOffline();
    EXPECT_LT(Clock::now() - start, 1s) << "the close does not wait for the next try";
    EXPECT_FALSE(m_peer.Accept(2500)) << "no reconnect after the user's close";
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceBack), 0);
}

// A reconnect that waits for a host that does not answer ends as soon as the user closes.
TEST_F(NetworkPortManTest, AUsersCloseEndsAReconnectThatWaitsForASilentHost)
{
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(m_peer.Name("tcp"), nullptr, 4096));
    ASSERT_TRUE(m_peer.Accept());
    const std::uint16_t port = m_peer.Port();
    m_peer.StopListening();
    const CSilentTcpListener silent(port);
    ASSERT_EQ(silent.Port(), port);
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    // The first reconnect is under way after 1 s and waits up to the connect's time limit.
    std::this_thread::sleep_for(1500ms);
    const auto start = Clock::now();
    portMan->GoOffline();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceBack), 0);
}

} // namespace

// A real device server that ends and comes back: the terminal leaves once, returns with its
// line parameters, and the device's bytes reach it again.
TEST_F(NetworkPortManTest, AnEndedDeviceServerIsADepartureAndItsReturnReopensThePort)
{
    if (!CSer2Net::IsInstalled())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup-debian installs it)";
    CPtyPair pty;
    CSer2Net server;
    ASSERT_TRUE(server.Start(pty.SlavePath(), CSer2Net::EMode::Rfc2217));
    const std::unique_ptr<CPortMan> portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    {
        const CPortMan::CFieldsLock fields(*portMan);
        portMan->m_dcb.baudRate = 38400;
    }
    ASSERT_TRUE(portMan->OpenPort(server.Name(), nullptr, 4096)) << portMan->GetErrorMessageId();
    ASSERT_TRUE(DataFlows(pty, m_receiver, "first"));

    server.Stop();
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    ASSERT_TRUE(server.Restart());
    ASSERT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    termios mode{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &mode), 0);
    EXPECT_EQ(::cfgetospeed(&mode), B38400);
    EXPECT_EQ(CountEvents(m_receiver, kPevDeviceGone), 1);
    EXPECT_TRUE(DataFlows(pty, m_receiver, "second"));
}
