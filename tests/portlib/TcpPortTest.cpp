// The TCP port on its own: a connect that gets no answer, answered by Open or, when Open has
// stopped waiting, as a departure; and the bytes that arrive while no data callback is set.
#include "portlib/CPortHangUpListener.h"
#include "resources/ResourceIds.h"
#include "tests/portlib/CNetworkPortFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class CHangUpCounter final : public CPortHangUpListener {
public:
    void OnPortHangUp() override { ++count; }
    std::atomic<int> count{0};
};

TEST(TcpPortTest, OnlyTheComPortProtocolCarriesABreak)
{
    CDcb owner;
    EXPECT_FALSE(CPortTcp(&owner).CanSendBreak()) << "raw TCP has no line";
    EXPECT_TRUE(CPortRfc2217(&owner).CanSendBreak());
}

TEST(TcpPortTest, ASilentHostTimesOutInOpenOrLaterAsADeparture)
{
    CSilentTcpListener silent;
    const std::string name = "tcp://127.0.0.1:" + std::to_string(silent.Port());
    {
        CNetworkPortUnderTest<CPortTcp> port;
        port.m_port.SetConnectTimeout(300);
        port.m_port.SetOpenAnswerWait(5000);
        EXPECT_FALSE(port.Open(name));
        EXPECT_EQ(port.m_port.GetErrorMessageId(),
                  static_cast<int>(ResourceIds::kNetworkConnectTimeout));
        EXPECT_FALSE(port.m_port.IsOpen());
    }
    CNetworkPortUnderTest<CPortTcp> port;
    CHangUpCounter hangUps;
    port.m_port.SetHangUpListener(&hangUps);
    port.m_port.SetConnectTimeout(600);
    port.m_port.SetOpenAnswerWait(50);
    const auto start = Clock::now();
    EXPECT_TRUE(port.Open(name)) << "the connect goes on without the caller";
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_FALSE(port.m_port.IsConnected());
    // A write waits for the connection within its time limit; this one does not come.
    const unsigned char byte = 'x';
    EXPECT_FALSE(port.m_port.Write(&byte, 1));
    for (int i = 0; i < 500 && hangUps.count == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(hangUps.count, 1);
    EXPECT_EQ(port.m_port.GetErrorMessageId(),
              static_cast<int>(ResourceIds::kNetworkConnectTimeout));
}

// An unknown host is told as such however long the resolver takes to say so.
TEST(TcpPortTest, AnUnknownHostIsToldApart)
{
    CNetworkPortUnderTest<CPortTcp> port;
    port.m_port.SetOpenAnswerWait(60000);
    EXPECT_FALSE(port.Open("tcp://no-such-host.invalid:2217"));
    EXPECT_EQ(port.m_port.GetErrorMessageId(), static_cast<int>(ResourceIds::kNetworkHostNotFound));
}

// Without a data callback the bytes wait for the caller's reads, and the callback that comes
// next gets the rest at once: raw bytes in the socket, telnet data in the port's store.
template <class TPort>
void ExpectBytesWaitWithoutACallback(bool rfc2217)
{
    CTcpTestPeer peer;
    CNetworkPortUnderTest<TPort> port;
    port.m_port.SetOpenAnswerWait(5000);
    std::thread server([&] {
        if (peer.Accept() && rfc2217)
            ServeRfc2217Handshake(peer);
    });
    ASSERT_TRUE(
        port.m_port.Open(peer.Name(rfc2217 ? "rfc2217" : "tcp"), nullptr, 4096, nullptr, 0));
    server.join();
    ASSERT_TRUE(port.m_port.IsConnected());
    ASSERT_TRUE(peer.Send("abcdef"));
    unsigned char buffer[4] = {};
    int got = 0;
    for (int i = 0; i < 500 && got == 0; ++i) {
        got = port.m_port.ReadAvailable(buffer, 2);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(got, 2);
    EXPECT_EQ(std::string(buffer, buffer + 2), "ab");
    EXPECT_EQ(port.m_port.GetByte(), 'c');
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(port.m_port.StartReading(port.m_data.Callback(), 4096, nullptr, 0));
    EXPECT_EQ(port.m_data.WaitFor(3), "def");
    ASSERT_TRUE(peer.Send("gh"));
    EXPECT_EQ(port.m_data.WaitFor(5), "defgh");
    EXPECT_EQ(port.m_port.GetByte(), -1);
}

TEST(TcpPortTest, RawBytesWithoutACallbackWaitForTheCallerOrTheNextCallback)
{
    ExpectBytesWaitWithoutACallback<CPortTcp>(false);
}

TEST(TcpPortTest, TelnetDataWithoutACallbackWaitsForTheCallerOrTheNextCallback)
{
    ExpectBytesWaitWithoutACallback<CPortRfc2217>(true);
}

} // namespace

// Without a data callback the reader does not watch the socket; the write that finds the
// connection gone reports the departure, once.
TEST(TcpPortTest, AWriteThatFindsTheConnectionGoneIsADeparture)
{
    CTcpTestPeer peer;
    CNetworkPortUnderTest<CPortTcp> port;
    CHangUpCounter hangUps;
    port.m_port.SetHangUpListener(&hangUps);
    ASSERT_TRUE(port.m_port.Open(peer.Name("tcp"), nullptr, 4096, nullptr, 0));
    ASSERT_TRUE(peer.Accept());
    peer.CloseConnection();
    const unsigned char byte = 'x';
    bool failed = false;
    for (int i = 0; i < 500 && !failed; ++i) {
        failed = !port.m_port.Write(&byte, 1);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(failed);
    for (int i = 0; i < 500 && hangUps.count == 0; ++i)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(hangUps.count, 1);
    EXPECT_EQ(port.m_port.GetErrorMessageId(),
              static_cast<int>(ResourceIds::kNetworkConnectionLost));
}
