// CModemLineWatch on CSerialDevice::WaitModemChange.
#include "platform/serial/CModemLineWatch.h"

#include "platform/serial/CSerialDevice.h"

bool CModemLineWatch::Start(CSerialDevice& device)
{
    std::lock_guard lock(m_mutex);
    if (m_thread.IsRunning())
        return true;
    if (!m_news.IsValid())
        return false;
    m_pDevice = &device;
    m_news.Reset();
    m_bWaitBegun = false;
    m_bChanged = false;
    m_bStop = false;
    m_bWatching = true;
    if (m_thread.Start([this] { Run(); }))
        return true;
    m_bWatching = false;
    return false;
}

void CModemLineWatch::Stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.IsRunning())
        return;
    m_bStop = true;
    m_pDevice->InterruptModemWait();
    m_thread.Join();
    m_bWatching = false;
}

// Reset first: news that comes meanwhile sets the event again.
ELineNews CModemLineWatch::TakeNews()
{
    m_news.Reset();
    const bool waitBegun = m_bWaitBegun.exchange(false, std::memory_order_acq_rel);
    if (m_bChanged.exchange(false, std::memory_order_acq_rel))
        return ELineNews::Changed;
    return waitBegun ? ELineNews::WaitBegun : ELineNews::None;
}

void CModemLineWatch::Tell(std::atomic<bool>& flag)
{
    flag.store(true, std::memory_order_release);
    m_news.Set();
}

void CModemLineWatch::Run()
{
    for (;;) {
        // The kernel compares with the lines as they are when the wait begins: what changed
        // since the reader last looked shows in the counters, which it looks at for this.
        Tell(m_bWaitBegun);
        const EModemWait result = m_pDevice->WaitModemChange();
        if (m_bStop)
            return;
        switch (result) {
        case EModemWait::Changed: Tell(m_bChanged); break;
        case EModemWait::Interrupted: break;
        case EModemWait::Unsupported:
        case EModemWait::Failed:
            // The reader samples from now on; the event wakes it to take that up.
            m_bWatching.store(false, std::memory_order_release);
            Tell(m_bChanged);
            return;
        }
    }
}
