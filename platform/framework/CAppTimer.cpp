// The application timer on a QTimer of the user-interface thread.
#include "platform/framework/CAppTimer.h"

#include "platform/framework/CCmdTarget.h"

#include <QTimer>

#include <algorithm>

CAppTimer& CAppTimer::Instance()
{
    static CAppTimer timer;
    return timer;
}

CAppTimer::CAppTimer()
{
    m_targets.reserve(10);
}

CAppTimer::~CAppTimer()
{
    Stop();
    m_targets.clear();
}

void CAppTimer::Start(int intervalMs, unsigned commandId)
{
    m_commandId = commandId;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Deliver(m_commandId); });
    }
    m_timer->start(intervalMs);
}

void CAppTimer::Stop()
{
    m_timer.reset();
}

int CAppTimer::GetTimerId() const
{
    return m_timer && m_timer->isActive() ? m_timer->timerId() : 0;
}

std::size_t CAppTimer::Deliver(unsigned commandId)
{
    // A handler may unregister (or destroy) other targets; each entry of the list as it was
    // when the tick began is reached once, and only while its target is still registered.
    const std::vector<CCmdTarget*> targets = m_targets;
    std::size_t reached = 0;
    for (CCmdTarget* target : targets) {
        if (!target || std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
            continue;
        target->OnCmdMsg(commandId, ECmdMsg::Command, nullptr);
        ++reached;
    }
    return reached;
}

void CAppTimer::AddTarget(CCmdTarget* target)
{
    m_targets.insert(m_targets.begin(), target);
}

void CAppTimer::RemoveTarget(CCmdTarget* target)
{
    if (const auto found = std::find(m_targets.begin(), m_targets.end(), target);
        found != m_targets.end())
        m_targets.erase(found);
}
