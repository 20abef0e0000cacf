// CTcpSocket on getaddrinfo, non-blocking sockets and poll().
#include "platform/net/CTcpSocket.h"

#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Taken from the steady clock, so that setting the system time cannot stretch or cut a deadline.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// freeaddrinfo releases the whole linked list, so Connect hands over only the head and may then
// return from anywhere in its loop.
struct CAddrInfoDeleter {
    void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

// The outcome of a lookup failure; the name is unknown unless the resolver itself failed.
EConnectOutcome LookupOutcome(int gaiError)
{
    switch (gaiError) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_FAIL:
    case EAI_AGAIN:
    case EAI_ADDRFAMILY: return EConnectOutcome::HostNotFound;
    default: return EConnectOutcome::Failed;
    }
}

// Errors such as ENETUNREACH end up as Failed; the exact errno stays in m_lastError, which the
// callers set beside the outcome.
EConnectOutcome OutcomeOf(int error)
{
    switch (error) {
    case ECONNREFUSED: return EConnectOutcome::Refused;
    case ETIMEDOUT: return EConnectOutcome::TimedOut;
    default: return EConnectOutcome::Failed;
    }
}

} // namespace

EConnectOutcome CTcpSocket::Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                                    const CEvent& abort)
{
    Close();
    m_lastError = 0;
    // One deadline covers the lookup and all addresses together. With a time-out of 5000 ms and a
    // lookup that took 2000 ms, about 3000 ms are left for all connects, not for each.
    const long long deadlineMs = NowMs() + std::max(0, timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int gaiError = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // Without a configured address of a family (a host with loopback only) AI_ADDRCONFIG
    // hides even ::1 and 127.0.0.1; ask again without it.
    if (gaiError == EAI_NONAME || gaiError == EAI_ADDRFAMILY) {
        hints.ai_flags = AI_NUMERICSERV;
        gaiError = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    if (gaiError != 0) {
        // errno is meaningful only for EAI_SYSTEM; other resolver errors have no errno, so ENOENT
        // stands in for them.
        m_lastError = gaiError == EAI_SYSTEM ? errno : ENOENT;
        return LookupOutcome(gaiError);
    }
    const std::unique_ptr<addrinfo, CAddrInfoDeleter> addresses(found);
    // The event cannot interrupt getaddrinfo, so an abort set during the lookup is noticed here,
    // before a socket is made.
    if (abort.IsSet())
        return EConnectOutcome::Aborted;
    // The most telling failure wins: a refusal from one address says more than an unreachable
    // network on another.
    EConnectOutcome outcome = EConnectOutcome::Failed;
    int error = EHOSTUNREACH;
    for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
        const EConnectOutcome tried = ConnectOne(address->ai_addr, address->ai_addrlen,
                                                 address->ai_family, deadlineMs, abort);
        if (tried == EConnectOutcome::Connected || tried == EConnectOutcome::Aborted)
            return tried;
        // The first failure is always recorded, as outcome starts as Failed. After that a plain
        // Failed replaces only another Failed: Refused followed by an unreachable network stays
        // Refused, while the reverse order becomes Refused.
        if (tried != EConnectOutcome::Failed || outcome == EConnectOutcome::Failed) {
            outcome = tried;
            error = m_lastError;
        }
        // The deadline is shared, so once it has run out a further address would get 0 ms.
        if (tried == EConnectOutcome::TimedOut)
            break;
    }
    // Later attempts may have overwritten m_lastError; this puts back the errno that belongs to
    // the outcome returned.
    m_lastError = error;
    return outcome;
}

// Makes one attempt on a local descriptor and moves it into m_fd only at the very end, so a failed
// or aborted attempt leaves the object without a connection and the next address starts afresh.
EConnectOutcome CTcpSocket::ConnectOne(const void* address, unsigned addressLength, int family,
                                       long long deadlineMs, const CEvent& abort)
{
    CUniqueFd fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd) {
        m_lastError = errno;
        return EConnectOutcome::Failed;
    }
    int rc = 0;
    do {
        rc = ::connect(fd.Get(), static_cast<const sockaddr*>(address), addressLength);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 && errno != EINPROGRESS) {
        m_lastError = errno;
        return OutcomeOf(m_lastError);
    }
    // A non-blocking connect usually reports EINPROGRESS and is waited for here; one that
    // succeeded at once (rc is 0) skips the wait.
    if (rc < 0) {
        // The order matters: index 0 is tested below as the abort event.
        const CWaitItem items[] = {CWaitItem::Of(abort), CWaitItem::Writable(fd.Get())};
        // The clamp keeps a deadline already passed from becoming a negative wait, and a long one
        // from overflowing the int.
        const long long leftMs = std::clamp<long long>(deadlineMs - NowMs(), 0, INT_MAX);
        const CWaitResult wait = WaitForAny(items, static_cast<int>(leftMs));
        if (wait.outcome == EWaitOutcome::Timeout) {
            m_lastError = ETIMEDOUT;
            return EConnectOutcome::TimedOut;
        }
        if (wait.outcome == EWaitOutcome::Failed) {
            m_lastError = wait.error;
            return EConnectOutcome::Failed;
        }
        if (wait.index == 0) {
            m_lastError = ECANCELED;
            return EConnectOutcome::Aborted;
        }
        // A socket also becomes writable when its connect failed, so only SO_ERROR tells success
        // (0) from, say, ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            error = errno;
        if (error != 0) {
            m_lastError = error;
            return OutcomeOf(error);
        }
    }
    const int on = 1;
    // Without it a single typed byte may wait for the acknowledgement of the previous one.
    if (::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) {
        m_lastError = errno;
        return EConnectOutcome::Failed;
    }
    // A server that vanished without a word (power lost, cable pulled) is noticed within
    // about half a minute even on an idle connection. Without these options the connection
    // still works, it only learns of such a loss later.
    const int keepIdleS = 15;
    // Probing starts after 15 s of silence, and three unanswered probes 5 s apart end the
    // connection: 15 + 3 × 5 = 30 s.
    const int keepIntervalS = 5;
    const int keepCount = 3;
    if (::setsockopt(fd.Get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) == 0) {
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_KEEPIDLE, &keepIdleS, sizeof(keepIdleS));
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_KEEPINTVL, &keepIntervalS, sizeof(keepIntervalS));
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_KEEPCNT, &keepCount, sizeof(keepCount));
    }
    m_fd = std::move(fd);
    return EConnectOutcome::Connected;
}

void CTcpSocket::Close()
{
    m_fd.Reset();
}

// Only an interrupted call is repeated. An empty socket returns -1 with EAGAIN, since 0 already
// means that the peer has ended the connection.
long CTcpSocket::Read(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::recv(m_fd.Get(), buffer, count, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            m_lastError = errno;
            return -1;
        }
    }
}

// May take fewer bytes than given; the caller keeps the rest and offers it again. A full buffer
// yields 0 and leaves m_lastError as it was, so it is not mistaken for a failure.
long CTcpSocket::Write(const void* data, std::size_t count)
{
    for (;;) {
        // With MSG_NOSIGNAL a closed connection shows up as EPIPE instead of a signal that would
        // end the process by default.
        const ssize_t n = ::send(m_fd.Get(), data, count, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR) {
            m_lastError = errno;
            return -1;
        }
    }
}

int CTcpSocket::OutQueueCount()
{
    int queued = 0;
    if (::ioctl(m_fd.Get(), SIOCOUTQ, &queued) < 0) {
        m_lastError = errno;
        return -1;
    }
    return queued;
}
