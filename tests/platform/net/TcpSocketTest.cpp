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

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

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
        // Read() gives a negative value while nothing has arrived, so this polls up to 500 times,
        // 2 ms apart. The zeroed 8-byte buffer leaves "pong" terminated for the string comparison.
        for (int i = 0; i < 500 && socket.Read(buffer, sizeof(buffer)) < 0; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_STREQ(buffer, "pong");
        peer.CloseConnection();
        // Starts at -1, the "nothing yet" value, because the end of the stream is reported as 0
        // and must be told apart from it.
        long n = -1;
        for (int i = 0; i < 500 && (n = socket.Read(buffer, sizeof(buffer))) < 0; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(n, 0) << "the peer's close reads as the end";
    }
}

TEST(TcpSocketTest, ConnectsOverIpv6Loopback)
{
    // The port stays 0, so the system picks a free one at bind and getsockname() fetches it for
    // the connect.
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
    // Nobody accepts here: the kernel completes the handshake for a listening socket, so the
    // connect succeeds from the backlog.
    EXPECT_EQ(socket.Connect("::1", ntohs(address.sin6_port), 5000, CEvent()),
              EConnectOutcome::Connected);
}

TEST(TcpSocketTest, TellsRefusedUnknownHostAndSilenceApart)
{
    const CEvent abort;
    CTcpSocket socket;
    // A port without a listener is refused at once, well inside the 5 seconds, so this cannot pass
    // as a timeout.
    EXPECT_EQ(socket.Connect("127.0.0.1", FreeTcpPort(), 5000, abort), EConnectOutcome::Refused);
    // The .invalid ending is reserved and does not resolve, whatever network the test runs in.
    EXPECT_EQ(socket.Connect("no-such-host.invalid", 80, 5000, abort),
              EConnectOutcome::HostNotFound);

    CSilentTcpListener silent;
    ASSERT_NE(silent.Port(), 0);
    const auto start = Clock::now();
    // One socket object serves all three failures, so a failed connect must leave it ready for the
    // next. The limit is 300 ms; the 3 seconds allowed below leave room for a busy machine.
    EXPECT_EQ(socket.Connect("127.0.0.1", silent.Port(), 300, abort), EConnectOutcome::TimedOut);
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocketTest, AnAbortEndsAConnectThatWaits)
{
    CSilentTcpListener silent;
    CEvent abort;
    std::thread aborter([&] {
        std::this_thread::sleep_for(100ms);
        abort.Set();
    });
    CTcpSocket socket;
    const auto start = Clock::now();
    // The limit of 20 seconds lies far beyond the 5 allowed below, so an early end can come only
    // from the abort set after about 100 ms.
    EXPECT_EQ(socket.Connect("127.0.0.1", silent.Port(), 20000, abort), EConnectOutcome::Aborted);
    EXPECT_LT(Clock::now() - start, 5s);
    // The thread holds a reference to abort and must finish before that goes away; destroying a
    // std::thread that is still joinable would also terminate the program.
    aborter.join();
}

} // namespace
