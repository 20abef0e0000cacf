#pragma once
// The far end of a network port in a test: a listening socket on 127.0.0.1 that accepts one
// connection at a time and reads and writes it with bounded waits. Scripted servers (an
// RFC 2217 server that sends modem states or garbage) are written on it.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A port on 127.0.0.1 that nothing listens on now.
std::uint16_t FreeTcpPort();
// Something listens on the TCP port (IPv4 or IPv6), as /proc/net tells.
bool IsTcpPortListening(std::uint16_t port);

class CTcpTestPeer {
public:
    // Listens on the port; 0 picks a free one.
    explicit CTcpTestPeer(std::uint16_t port = 0);

    CTcpTestPeer(const CTcpTestPeer&) = delete;
    CTcpTestPeer& operator=(const CTcpTestPeer&) = delete;

    bool IsListening() const { return m_listener.IsValid(); }
    std::uint16_t Port() const { return m_port; }
    std::string Name(const std::string& scheme) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port);
    }

    // Accepts the next connection (the one before is closed); false when none came in time.
    bool Accept(int timeoutMs = 10000);
    bool Send(const std::string& bytes);
    // Reads until count bytes came or timeoutMs passed; what came.
    std::string Receive(std::size_t count, int timeoutMs = 10000);
    // Reads until the bytes so far contain pattern or timeoutMs passed; what came.
    std::string ReceiveUntil(const std::string& pattern, int timeoutMs = 10000);
    // True when the connection was ended by the other side within timeoutMs.
    bool WaitClosedByPeer(int timeoutMs = 10000);
    void CloseConnection() { m_connection.Reset(); }
    // The accepted connection, for a program that talks on it itself.
    int ConnectionFd() const { return m_connection.Get(); }
    // Stops listening as well: connects are refused until Listen.
    void StopListening()
    {
        m_connection.Reset();
        m_listener.Reset();
    }
    bool Listen();

private:
    CUniqueFd m_listener;
    CUniqueFd m_connection;
    std::uint16_t m_port = 0;
};

// A listener on 127.0.0.1 whose accept queue is full: the kernel drops further connection
// requests, so a connect to it gets no answer, as one to a host that has gone away.
class CSilentTcpListener {
public:
    // On the port; 0 picks a free one.
    explicit CSilentTcpListener(std::uint16_t port = 0);
    CSilentTcpListener(const CSilentTcpListener&) = delete;
    CSilentTcpListener& operator=(const CSilentTcpListener&) = delete;
    ~CSilentTcpListener();

    std::uint16_t Port() const { return m_port; }

private:
    CUniqueFd m_listener;
    static constexpr int kFillers = 4;
    CUniqueFd m_fillers[kFillers];
    std::uint16_t m_port = 0;
};
