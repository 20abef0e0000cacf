// CPortManLock: the owner and depth of a recursive hold, and the waits that dispatch messages.
#include "portlib/CPortManLock.h"

#include "platform/sys/CEvent.h"
#include "portlib/MessagePump.h"

#include <chrono>

namespace {

constexpr int kPumpStepMs = 20;

} // namespace

void CPortManLock::Lock()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return;
    }
    while (m_depth > 0) {
        if (me != m_pumpingThread) {
            m_released.wait(lock);
            continue;
        }
        if (m_released.wait_for(lock, std::chrono::milliseconds(kPumpStepMs)) ==
            std::cv_status::timeout) {
            lock.unlock();
            PumpMessages();
            lock.lock();
        }
    }
    m_owner = me;
    m_depth = 1;
}

void CPortManLock::Unlock()
{
    std::lock_guard lock(m_mutex);
    if (--m_depth > 0)
        return;
    m_owner = std::thread::id();
    m_released.notify_all();
}

bool CPortManLock::WaitUnlocked(const CEvent& event, int timeoutMs)
{
    bool release = false;
    {
        std::lock_guard lock(m_mutex);
        release = m_depth == 1 && m_owner == std::this_thread::get_id();
    }
    if (release)
        Unlock();
    const bool set = event.Wait(timeoutMs);
    if (release)
        Lock();
    return set;
}
