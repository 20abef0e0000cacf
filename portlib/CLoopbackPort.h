#pragma once
// The built-in loopback port: a pseudo-terminal whose far side echoes every byte back, so
// that Kob3 can be tried without hardware. The port classes open its slave side like any
// tty; the echo runs on a thread of its own that ends with this object.

#include "platform/serial/CPseudoTerminal.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <atomic>
#include <mutex>
#include <string>

class CLoopbackPort {
public:
    CLoopbackPort() = default;
    // Stops the echo and joins it.
    ~CLoopbackPort();

    CLoopbackPort(const CLoopbackPort&) = delete;
    CLoopbackPort& operator=(const CLoopbackPort&) = delete;

    // The slave's path; makes the pseudo-terminal and starts the echo on the first call, and
    // again after the echo ended on a failure. Empty when the system gave no pseudo-terminal
    // or thread (LastError()). Safe to call from any thread.
    std::string SlavePath();
    int LastError() const { return m_lastError.load(); }

private:
    bool CreateLocked();
    void StopLocked();
    void EchoLoop();
    // Writes the bytes back to the master; false when stopped or when the write failed.
    bool EchoBack(const unsigned char* data, std::size_t count);

    std::mutex m_mutex;
    CPseudoTerminal m_pty;
    CEvent m_stop;
    CThread m_echo;
    std::atomic<bool> m_bEchoEnded{false};
    std::atomic<int> m_lastError{0};
};
