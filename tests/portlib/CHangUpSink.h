#pragma once
// A hang-up listener for port tests: counts what the reader loop reports and lets the test wait
// for it, each wait bounded.

#include "portlib/CPortHangUpListener.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class CHangUpSink final : public CPortHangUpListener {
public:
    void OnPortHangUp() override
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }

    // Waits until at least count hang-ups came; how many came.
    int WaitFor(int count, int timeoutMs = 10000)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_count >= count; });
        return m_count;
    }
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};
