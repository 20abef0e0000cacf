// CTcpTestPeer on plain sockets and poll().
#include "tests/support/CTcpTestPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as no limit at all.
int MsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Listens on the loopback address only. With port 0 the kernel picks a free one, and port then
// receives that number; on failure port keeps its value.
CUniqueFd ListenOn(std::uint16_t& port)
{
    CUniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    // Lets a port be bound again while old connections on it are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 ||
        ::listen(fd.Get(), 4) < 0)
        return {};
    socklen_t length = sizeof(address);
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// The listener closes on return, so the port is free but not reserved: another program can take it
// before the caller does. The result is 0 when no listener could be made.
std::uint16_t FreeTcpPort()
{
    std::uint16_t port = 0;
    const CUniqueFd fd = ListenOn(port);
    return fd ? port : 0;
}

// Looks the port up in the kernel's socket tables instead of connecting, since a server would take
// a trial connection for a client.
bool IsTcpPortListening(std::uint16_t port)
{
    char wanted[8];
    // The tables give the port as four upper-case hex digits after the address: 8080 becomes
    // :1F90, which matches a local field of 0100007F:1F90.
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        // The first line holds the column titles.
        std::getline(file, line);
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // 0A is the listening state; an established connection on the same local port does not
            // count.
            if (state == "0A" && local.ends_with(wanted))
                return true;
        }
    }
    return false;
}

CTcpTestPeer::CTcpTestPeer(std::uint16_t port) : m_port(port)
{
    Listen();
}

bool CTcpTestPeer::Listen()
{
    // ListenOn updates m_port, so a port picked for 0 is used again by a later call. The earlier
    // listener must be closed by then, because the new bind runs before the assignment replaces
    // it.
    m_listener = ListenOn(m_port);
    return m_listener.IsValid();
}

bool CTcpTestPeer::Accept(int timeoutMs)
{
    // The earlier connection goes first, so after a timeout the peer has none rather than the old
    // one.
    m_connection.Reset();
    pollfd entry{m_listener.Get(), POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    m_connection.Reset(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    return m_connection.IsValid();
}

// Repeats until the kernel has taken all bytes, which does not mean that the other side has read
// them. A closed connection gives false instead of a SIGPIPE.
bool CTcpTestPeer::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(m_connection.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The count is a minimum, not a limit: with 10 bytes waiting and a count of 3, all 10 come back. A
// result shorter than count means that the time ran out, the connection ended or a call failed.
std::string CTcpTestPeer::Receive(std::size_t count, int timeoutMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (got.size() < count) {
        pollfd entry{m_connection.Get(), POLLIN, 0};
        if (::poll(&entry, 1, MsLeft(deadline)) <= 0)
            break;
        const ssize_t n = ::recv(m_connection.Get(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string CTcpTestPeer::ReceiveUntil(const std::string& pattern, int timeoutMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    // The whole text is searched each time, so a pattern split between two reads is found. The
    // result may run on past the pattern, or lack it after a timeout or a close, so the caller has
    // to check.
    while (got.find(pattern) == std::string::npos) {
        pollfd entry{m_connection.Get(), POLLIN, 0};
        if (::poll(&entry, 1, MsLeft(deadline)) <= 0)
            break;
        const ssize_t n = ::recv(m_connection.Get(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Data that still arrives is thrown away while waiting. Both an orderly end and a reset count as
// closed.
bool CTcpTestPeer::WaitClosedByPeer(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        pollfd entry{m_connection.Get(), POLLIN, 0};
        if (::poll(&entry, 1, MsLeft(deadline)) <= 0)
            return false;
        const ssize_t n = ::recv(m_connection.Get(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            return true;
    }
}

// Makes a port that listens but leaves a new connect hanging: nothing is ever accepted, and the
// fillers take up the shortest possible queue. On failure it returns before m_port is set.
CSilentTcpListener::CSilentTcpListener(std::uint16_t port)
{
    m_listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(m_listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    if (::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), length) < 0 ||
        ::listen(m_listener.Get(), 0) < 0)
        return;
    ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    // The address now holds the real port even when 0 was asked for, and the fillers connect to
    // it.
    m_port = ntohs(address.sin_port);
    for (CUniqueFd& filler : m_fillers) {
        // Non-blocking, because a filler that finds the queue full would otherwise hold up the
        // constructor.
        filler.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(filler.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The handshakes of the fillers complete before a test's own connect.
    ::poll(nullptr, 0, 50);
}

CSilentTcpListener::~CSilentTcpListener() = default;
