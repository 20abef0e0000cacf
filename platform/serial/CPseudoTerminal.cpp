// CPseudoTerminal on posix_openpt.
#include "platform/serial/CPseudoTerminal.h"

#include "platform/serial/TtyIo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Callers pass errno by value, so the closes in Close() cannot overwrite the reason; Close()
// leaves m_lastError alone.
bool CPseudoTerminal::FailOpen(int error)
{
    m_lastError = error;
    Close();
    return false;
}

bool CPseudoTerminal::Open()
{
    // The old pair goes first, so it is lost even when the new one cannot be made.
    Close();
    CUniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master)
        return FailOpen(errno);
    char name[128] = {};
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0)
        return FailOpen(errno);
    // ptsname_r returns the error number itself, hence error and not errno is passed on.
    if (const int error = ::ptsname_r(master.Get(), name, sizeof name); error != 0)
        return FailOpen(error);
    int fd = -1;
    do
        fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FailOpen(errno);
    CUniqueFd slave(fd);
    // Raw from the start: no line editing or echo of the line discipline before a port
    // applies its own parameters.
    termios settings{};
    if (::tcgetattr(slave.Get(), &settings) != 0)
        return FailOpen(errno);
    ::cfmakeraw(&settings);
    if (::tcsetattr(slave.Get(), TCSANOW, &settings) != 0)
        return FailOpen(errno);
    // OR-ing into the present flags keeps the others; the slave descriptor held here stays
    // blocking.
    const int flags = ::fcntl(master.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return FailOpen(errno);
    // The members take over only after every step succeeded; until then an early return closes
    // both descriptors through the locals.
    m_master = std::move(master);
    m_slave = std::move(slave);
    m_slavePath = name;
    m_lastError = 0;
    return true;
}

void CPseudoTerminal::Close()
{
    m_master.Reset();
    m_slave.Reset();
    m_slavePath.clear();
}

long CPseudoTerminal::ReadMaster(void* buffer, std::size_t count)
{
    return ReadTty(m_master.Get(), buffer, count, m_lastError);
}

// What is written here arrives as input at the port that opened the slave path.
long CPseudoTerminal::WriteMaster(const void* data, std::size_t count)
{
    return WriteTty(m_master.Get(), data, count, m_lastError);
}
