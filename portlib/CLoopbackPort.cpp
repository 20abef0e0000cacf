// The loopback port's pseudo-terminal and its echo thread.
#include "portlib/CLoopbackPort.h"

#include "platform/sys/Wait.h"

namespace {

constexpr std::size_t kEchoBlock = 4096;

} // namespace

CLoopbackPort::~CLoopbackPort()
{
    std::lock_guard lock(m_mutex);
    StopLocked();
}

std::string CLoopbackPort::SlavePath()
{
    std::lock_guard lock(m_mutex);
    // An echo that ended on a failure still has a thread to join and a pseudo-terminal to close.
    // StopLocked does both, so that the next test can create a new pair.
    if (m_echo.IsRunning() && m_bEchoEnded.load())
        StopLocked();
    if (!m_echo.IsRunning() && !CreateLocked())
        return {};
    return m_pty.SlavePath();
}

bool CLoopbackPort::CreateLocked()
{
    if (!m_stop.IsValid()) {
        m_lastError = m_stop.LastError();
        return false;
    }
    if (!m_pty.Open()) {
        m_lastError = m_pty.LastError();
        return false;
    }
    // StopLocked leaves the stop event set; unless it is reset before the start, the new loop
    // would leave at its first wait.
    m_stop.Reset();
    m_bEchoEnded = false;
    if (!m_echo.Start([this] { EchoLoop(); })) {
        m_lastError = m_echo.LastError();
        m_pty.Close();
        return false;
    }
    return true;
}

void CLoopbackPort::StopLocked()
{
    // The echo waits without limit, so the event must be set before the join, and the
    // pseudo-terminal closes only after the thread using it has ended.
    m_stop.Set();
    m_echo.Join();
    m_pty.Close();
}

void CLoopbackPort::EchoLoop()
{
    unsigned char buffer[kEchoBlock];
    const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Readable(m_pty.MasterFd())};
    for (;;) {
        const CWaitResult wait = WaitForAny(items, -1);
        if (wait.outcome != EWaitOutcome::Ready || wait.index == 0)
            break;
        const long count = m_pty.ReadMaster(buffer, sizeof buffer);
        if (count == 0)
            continue;
        if (count < 0) {
            m_lastError = m_pty.LastError();
            break;
        }
        if (!EchoBack(buffer, static_cast<std::size_t>(count)))
            break;
    }
    // Reached on every way out of the loop; SlavePath reads it to tell an ended echo from a live
    // one.
    m_bEchoEnded = true;
}

bool CLoopbackPort::EchoBack(const unsigned char* data, std::size_t count)
{
    const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Writable(m_pty.MasterFd())};
    while (count > 0) {
        // A short write moves on: if 1000 of 4096 bytes are taken, data advances by 1000 and 3096
        // remain.
        const long written = m_pty.WriteMaster(data, count);
        if (written > 0) {
            data += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0) {
            m_lastError = m_pty.LastError();
            return false;
        }
        // The slave's input queue is full until the port reads: wait for room, or for stop.
        const CWaitResult wait = WaitForAny(items, -1);
        if (wait.outcome != EWaitOutcome::Ready || wait.index == 0)
            return false;
    }
    return true;
}
