// CPortManLock: the owner and depth of a recursive hold, and the waits that dispatch messages.
#include "portlib/CPortManLock.h"

#include "platform/sys/CEvent.h"
#include "portlib/MessagePump.h"

// Grants the hold to one thread at a time and counts its nested calls in m_depth; m_mutex guards
// just the owner and depth, not the work done under the hold. The holder pairs each Lock with one
// Unlock, and the last one clears the owner and wakes the waiters.
void CPortManLock::Lock()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return;
    }
    const auto released = [this] { return m_depth == 0; };
    if (me == m_pumpingThread)
        WaitPumping(lock, m_released, released);
    else
        m_released.wait(lock, released);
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
        // The decision is kept in a local because Unlock and Lock take m_mutex themselves.
        release = m_depth == 1 && m_owner == std::this_thread::get_id();
    }
    if (release)
        Unlock();
    const bool set = event.Wait(timeoutMs);
    if (release)
        Lock();
    return set;
}
