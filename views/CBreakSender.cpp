// Break on, a single-shot timer, break off.
#include "views/CBreakSender.h"

#include "portlib/CPortMan.h"

#include <algorithm>

CBreakSender::CBreakSender(CPortMan& portMan) : m_portMan(portMan)
{
    // A coarse timer may fire early; a break must last at least its length.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Finish(); });
}

CBreakSender::~CBreakSender()
{
    if (IsRunning())
        Finish();
}

void CBreakSender::SetLength(int lengthMs)
{
    m_lengthMs = std::clamp(lengthMs, kMinLengthMs, kMaxLengthMs);
}

bool CBreakSender::CanStart() const
{
    return !IsRunning() && m_portMan.CanSendBreak();
}

bool CBreakSender::Start()
{
    if (IsRunning())
        return true;
    if (!m_portMan.SetBreak(true))
        return false;
    m_timer.start(m_lengthMs);
    return true;
}

void CBreakSender::Finish()
{
    m_timer.stop();
    // The port may have closed or changed meanwhile: then there is no break left to end.
    m_portMan.SetBreak(false);
}
