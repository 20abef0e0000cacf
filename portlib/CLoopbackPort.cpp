// The loopback port's pseudo-terminal and its echo thread.
#include "portlib/CLoopbackPort.h"

#include "platform/sys/Wait.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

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
    if (m_echo.IsRunning() && m_bEchoEnded.load())
        StopLocked();
    if (!m_echo.IsRunning() && !CreateLocked())
        return {};
    return m_slavePath;
}

bool CLoopbackPort::CreateLocked()
{
    if (!m_stop.IsValid()) {
        m_lastError = m_stop.LastError();
        return false;
    }
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    CUniqueFd master(fd);
    char name[128] = {};
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0 ||
        ::ptsname_r(master.Get(), name, sizeof name) != 0) {
        m_lastError = errno;
        return false;
    }
    do
        fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    CUniqueFd slave(fd);
    // Raw from the start: no line editing or echo of the line discipline before a port
    // applies its own parameters.
    termios settings{};
    if (::tcgetattr(slave.Get(), &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave.Get(), TCSANOW, &settings);
    }
    const int flags = ::fcntl(master.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        m_lastError = errno;
        return false;
    }
    m_master = std::move(master);
    m_slave = std::move(slave);
    m_slavePath = name;
    m_stop.Reset();
    m_bEchoEnded = false;
    if (!m_echo.Start([this] { EchoLoop(); })) {
        m_lastError = m_echo.LastError();
        m_master.Reset();
        m_slave.Reset();
        m_slavePath.clear();
        return false;
    }
    return true;
}

void CLoopbackPort::StopLocked()
{
    m_stop.Set();
    m_echo.Join();
    m_master.Reset();
    m_slave.Reset();
    m_slavePath.clear();
}

void CLoopbackPort::EchoLoop()
{
    unsigned char buffer[kEchoBlock];
    const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Readable(m_master.Get())};
    for (;;) {
        const CWaitResult wait = WaitForAny(items, -1);
        if (wait.outcome != EWaitOutcome::Ready || wait.index == 0)
            break;
        const ssize_t count = ::read(m_master.Get(), buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            m_lastError = count < 0 ? errno : EIO;
            break;
        }
        if (!EchoBack(buffer, static_cast<std::size_t>(count)))
            break;
    }
    m_bEchoEnded = true;
}

bool CLoopbackPort::EchoBack(const unsigned char* data, std::size_t count)
{
    const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Writable(m_master.Get())};
    while (count > 0) {
        const ssize_t written = ::write(m_master.Get(), data, count);
        if (written > 0) {
            data += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN) {
            m_lastError = errno;
            return false;
        }
        // The slave's input queue is full until the port reads: wait for room, or for stop.
        const CWaitResult wait = WaitForAny(items, -1);
        if (wait.outcome != EWaitOutcome::Ready || wait.index == 0)
            return false;
    }
    return true;
}
