// The self-pipe between the signal handler and the user-interface thread.
#include "shell/CShutdownSignals.h"

#include <QSocketNotifier>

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

void OnShutdownSignal(int)
{
    const int savedErrno = errno;
    const char wakeUp = 1;
    // The pipe does not block; when it is full a wake-up is waiting already.
    while (::write(s_writeFd, &wakeUp, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

} // namespace

CShutdownSignals::CShutdownSignals(std::function<void()> onSignal)
    : m_onSignal(std::move(onSignal))
{
}

CShutdownSignals::~CShutdownSignals()
{
    Uninstall();
}

bool CShutdownSignals::Install()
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
    action.sa_handler = OnShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (; m_handlersSet < std::size(kSignals); ++m_handlersSet) {
        if (::sigaction(kSignals[m_handlersSet], &action, &s_previous[m_handlersSet]) != 0) {
            m_errorNumber = errno;
            Uninstall();
            return false;
        }
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnPipeReadable(); });
    m_errorNumber = 0;
    return true;
}

void CShutdownSignals::Uninstall()
{
    if (!m_installed)
        return;
    m_notifier.reset();
    for (; m_handlersSet > 0; --m_handlersSet)
        ::sigaction(kSignals[m_handlersSet - 1], &s_previous[m_handlersSet - 1], nullptr);
    s_writeFd = -1;
    m_installed = false;
    m_readEnd.Reset();
    m_writeEnd.Reset();
}

void CShutdownSignals::OnPipeReadable()
{
    // Several signals may have arrived; they ask for one close.
    char buffer[16];
    for (;;) {
        const ssize_t got = ::read(m_readEnd.Get(), buffer, sizeof buffer);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        break;
    }
    if (m_onSignal)
        m_onSignal();
}
