// The connect of CTcpSocket: each reason the user can act on is told apart, a connect that gets
// no answer ends at its time limit or at once when aborted, and both address families work.
#include "platform/net/CTcpSocket.h"
#include "platform/sys/CEvent.h"
#include "tests/support/CTcpTestPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A listener whose accept queue is full: the kernel drops further connection requests, so a
// connect to it gets no answer, as one to a host that has gone away.
class CSilentListener {
public:
    CSilentListener()
    {
        m_listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), length) < 0 ||
            ::listen(m_listener.Get(), 0) < 0)
            return;
        ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            CUniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            ::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_fillers.push_back(std::move(client));
        }
        std::this_thread::sleep_for(50ms);
    }
    std::uint16_t Port() const { return m_port; }

private:
    CUniqueFd m_listener;
    std::vector<CUniqueFd> m_fillers;
    std::uint16_t m_port = 0;
};

TEST(TcpSocketTest, ConnectsByNameAndAddressAndCarriesBytes)
{
    CTcpTestPeer peer;
    ASSERT_TRUE(peer.IsListening());
    const CEvent abort;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        CTcpSocket socket;
        ASSERT_EQ(socket.Connect(host, peer.Port(), 5000, abort), EConnectOutcome::Connected);
        ASSERT_TRUE(peer.Accept());
        EXPECT_EQ(socket.Write("ping", 4), 4);
        EXPECT_EQ(peer.Receive(4), "ping");
        ASSERT_TRUE(peer.Send("pong"));
        char buffer[8] = {};
        for (int i = 0; i < 500 && socket.Read(buffer, sizeof(buffer)) < 0; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_STREQ(buffer, "pong");
        peer.CloseConnection();
        long n = -1;
        for (int i = 0; i < 500 && (n = socket.Read(buffer, sizeof(buffer))) < 0; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(n, 0) << "the peer's close reads as the end";
    }
}

TEST(TcpSocketTest, ConnectsOverIpv6Loopback)
{
    CUniqueFd listener(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof(address);
    if (!listener || ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), length) < 0 ||
        ::listen(listener.Get(), 1) < 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    CTcpSocket socket;
    EXPECT_EQ(socket.Connect("::1", ntohs(address.sin6_port), 5000, CEvent()),
              EConnectOutcome::Connected);
}

TEST(TcpSocketTest, TellsRefusedUnknownHostAndSilenceApart)
{
    const CEvent abort;
    CTcpSocket socket;
    EXPECT_EQ(socket.Connect("127.0.0.1", FreeTcpPort(), 5000, abort), EConnectOutcome::Refused);
    EXPECT_EQ(socket.Connect("no-such-host.invalid", 80, 5000, abort),
              EConnectOutcome::HostNotFound);

    CSilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    const auto start = Clock::now();
    EXPECT_EQ(socket.Connect("127.0.0.1", silent.Port(), 300, abort), EConnectOutcome::TimedOut);
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocketTest, AnAbortEndsAConnectThatWaits)
{
    CSilentListener silent;
    CEvent abort;
    std::thread aborter([&] {
        std::this_thread::sleep_for(100ms);
        abort.Set();
    });
    CTcpSocket socket;
    const auto start = Clock::now();
    EXPECT_EQ(socket.Connect("127.0.0.1", silent.Port(), 20000, abort), EConnectOutcome::Aborted);
    EXPECT_LT(Clock::now() - start, 5s);
    aborter.join();
}

} // namespace
