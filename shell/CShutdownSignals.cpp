// The signal pipe's read end on a socket notifier of the user-interface thread.
#include "shell/CShutdownSignals.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <system_error>
#include <utility>

CShutdownSignals::CShutdownSignals(std::function<void()> onSignal) : m_onSignal(std::move(onSignal))
{}

CShutdownSignals::~CShutdownSignals() = default;

bool CShutdownSignals::Install()
{
    if (!m_pipe.Install())
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe.ReadFd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnPipeReadable(); });
    return true;
}

void CShutdownSignals::OnPipeReadable()
{
    // Several signals may have arrived; they ask for one close.
    const bool signalled = m_pipe.TakeSignals();
    if (const int failure = m_pipe.GetErrorNumber(); failure != 0) {
        // A pipe that cannot be read would wake the loop for ever.
        m_notifier->setEnabled(false);
        qWarning("kob3: SIGTERM and SIGHUP are no longer watched: %s",
                 std::generic_category().message(failure).c_str());
    }
    if (signalled && m_onSignal)
        m_onSignal();
}
