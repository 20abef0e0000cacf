#pragma once
// A TCP connection to HOST:PORT: the name is looked up for IPv4 and IPv6, every address is
// tried in turn with a non-blocking connect that a time-out or an abort event ends, and the
// connected socket is non-blocking, with Nagle off so that typed bytes leave at once and with
// keep-alive probes so that a server that vanished is noticed.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CEvent;

// Why a connect failed, as the user can act on it.
enum class EConnectOutcome {
    Connected,
    HostNotFound,
    Refused,
    TimedOut,
    // The abort event was set.
    Aborted,
    // Anything else (network unreachable, no sockets left); LastError() tells.
    Failed,
};

class CTcpSocket {
public:
    CTcpSocket() = default;

    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;
    CTcpSocket(CTcpSocket&&) noexcept = default;
    CTcpSocket& operator=(CTcpSocket&&) noexcept = default;

    // Closes a connection first. The lookup blocks (the resolver has its own time limits), so
    // call this off the user-interface thread; the connect itself waits at most timeoutMs.
    EConnectOutcome Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                            const CEvent& abort);
    void Close();
    bool IsOpen() const { return m_fd.IsValid(); }
    int Fd() const { return m_fd.Get(); }

    // Bytes read (> 0), 0 when the peer ended the connection, -1 on failure: LastError() is
    // EAGAIN when nothing is there yet, ECONNRESET and the like when the connection is gone.
    long Read(void* buffer, std::size_t count);
    // Bytes taken (>= 0, 0 when the socket's buffer is full), -1 on failure. Never raises
    // SIGPIPE.
    long Write(const void* data, std::size_t count);
    // Bytes sent but not yet acknowledged by the peer; -1 on failure.
    int OutQueueCount();
    // The errno of the last failure.
    int LastError() const { return m_lastError; }

private:
    EConnectOutcome ConnectOne(const void* address, unsigned addressLength, int family,
                               long long deadlineMs, const CEvent& abort);

    CUniqueFd m_fd;
    int m_lastError = 0;
};
