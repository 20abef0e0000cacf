#include "portlib/CThreadMan.h"

#include "platform/sys/Wait.h"
#include "portlib/CPort.h"

CThreadMan::CThreadMan()
{
    m_thread.Start([this] { WorkerLoop(); }, CThread::EPriority::Highest);
}

CThreadMan::~CThreadMan()
{
    // A loop still running would never see the quit event.
    if (CPort* port = m_pPort.load())
        port->StopReader(false);
    m_hQuit.Set();
    m_thread.Join();
}

void CThreadMan::SetPort(CPort* pPort)
{
    m_pPort = pPort;
}

bool CThreadMan::Wake()
{
    return m_hWake.Set();
}

void CThreadMan::WorkerLoop()
{
    m_workerId = std::this_thread::get_id();
    const CWaitItem items[] = {CWaitItem::Of(m_hQuit), CWaitItem::Of(m_hWake)};
    for (;;) {
        const CWaitResult result = WaitForAny(items, -1);
        if (result.outcome != EWaitOutcome::Ready || result.index == 0)
            return;
        // Reset before the run: a wake that comes while the loop ends is kept for the next pass.
        m_hWake.Reset();
        if (CPort* port = m_pPort.load())
            port->ReaderThreadBody();
    }
}
