#pragma once
// A joinable worker thread that its owner starts and joins; never detached.

#include <cassert>
#include <functional>
#include <thread>

class CThread {
public:
    enum class EPriority { Normal, Highest };

    CThread() = default;
    // Joins: the thread never outlives its owner. The owner signals it to stop first. Never
    // destroy a running CThread on its own thread: it cannot join itself, and std::thread
    // ends a joinable thread's destruction in std::terminate.
    ~CThread()
    {
        assert(!IsRunning() || !IsCurrent());
        Join();
    }

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when a thread runs already or the system refused to create one (LastError()).
    bool Start(std::function<void()> body, EPriority priority = EPriority::Normal);
    void Join();
    bool IsRunning() const noexcept { return m_thread.joinable(); }
    bool IsCurrent() const noexcept { return m_thread.get_id() == std::this_thread::get_id(); }
    int LastError() const noexcept { return m_lastError; }

    // Raises the calling thread to the best priority the user may set; silently keeps the
    // current one when raising is not allowed.
    static void RaiseCurrentToHighest() noexcept;

private:
    std::thread m_thread;
    int m_lastError = 0;
};

// Sleeps the calling thread for the given milliseconds.
void SleepMs(int milliseconds);
