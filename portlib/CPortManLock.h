#pragma once
// The lock that serialises what the threads of one port manager do to it (open, close, port
// replacement, the parameters). It is recursive, because a thread that waits for a reader
// dispatches its messages, which may call the manager again. The manager's own thread
// dispatches its messages while it waits for the lock too: the holder may be waiting for a
// reader that waits for that thread.

#include <condition_variable>
#include <mutex>
#include <thread>

class CEvent;

class CPortManLock {
public:
    // pumpingThread dispatches its messages while it waits.
    explicit CPortManLock(std::thread::id pumpingThread) : m_pumpingThread(pumpingThread) {}

    CPortManLock(const CPortManLock&) = delete;
    CPortManLock& operator=(const CPortManLock&) = delete;

    void Lock();
    void Unlock();
    // Waits up to timeoutMs for event with the lock given up meanwhile, when the calling
    // thread holds it once; nested holders keep it. True when the event is set.
    bool WaitUnlocked(const CEvent& event, int timeoutMs);

    class CGuard {
    public:
        explicit CGuard(CPortManLock& lock) : m_lock(lock) { m_lock.Lock(); }
        ~CGuard() { m_lock.Unlock(); }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;

    private:
        CPortManLock& m_lock;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    const std::thread::id m_pumpingThread;
    std::thread::id m_owner;
    int m_depth = 0;
};
