// The self-pipe between the signal handler and the thread that watches its read end.
#include "platform/sys/CSignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The handler has no other way to its instance; only one may be installed.
volatile std::sig_atomic_t s_writeFd = -1;
struct sigaction s_previous[std::size(kSignals)];

void OnSignal(int)
{
    const int savedErrno = errno;
    const char wakeUp = 1;
    // The pipe does not block; when it is full a wake-up is waiting already.
    while (::write(s_writeFd, &wakeUp, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

} // namespace

CSignalPipe::~CSignalPipe()
{
    Uninstall();
}

bool CSignalPipe::Install() noexcept
{
    if (m_installed || s_writeFd >= 0) {
        m_errorNumber = EBUSY;
        return false;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_errorNumber = errno;
        return false;
    }
    m_readEnd.Reset(ends[0]);
    m_writeEnd.Reset(ends[1]);
    s_writeFd = m_writeEnd.Get();
    m_installed = true;

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (; m_handlersSet < std::size(kSignals); ++m_handlersSet) {
        if (::sigaction(kSignals[m_handlersSet], &action, &s_previous[m_handlersSet]) != 0) {
            const int failure = errno;
            Uninstall();
            m_errorNumber = failure;
            return false;
        }
    }
    m_errorNumber = 0;
    return true;
}

void CSignalPipe::Uninstall() noexcept
{
    if (!m_installed)
        return;
    // The handlers go before the pipe, so that no late signal writes to a closed descriptor.
    for (; m_handlersSet > 0; --m_handlersSet)
        if (::sigaction(kSignals[m_handlersSet - 1], &s_previous[m_handlersSet - 1], nullptr) != 0)
            m_errorNumber = errno;
    s_writeFd = -1;
    m_installed = false;
    m_readEnd.Reset();
    m_writeEnd.Reset();
}

bool CSignalPipe::TakeSignals() noexcept
{
    m_errorNumber = 0;
    bool signalled = false;
    char buffer[16];
    for (;;) {
        const ssize_t got = ::read(m_readEnd.Get(), buffer, sizeof buffer);
        if (got > 0) {
            signalled = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN: the pipe is empty. The write end stays open while installed, so 0 never comes.
        if (got < 0 && errno != EAGAIN)
            m_errorNumber = errno;
        return signalled;
    }
}
