// The installed pump and the one wait that runs it.
#include "portlib/MessagePump.h"

#include <chrono>

namespace {

// Short enough that a reader waiting for the pumping thread is not held up noticeably, long
// enough that a pump without messages costs nothing.
constexpr int kPumpStepMs = 20;

std::mutex s_pumpMutex;
std::function<void()> s_pump;

} // namespace

void SetMessagePump(std::function<void()> pump)
{
    std::lock_guard lock(s_pumpMutex);
    s_pump = std::move(pump);
}

void PumpMessages()
{
    std::function<void()> pump;
    {
        std::lock_guard lock(s_pumpMutex);
        pump = s_pump;
    }
    if (pump)
        pump();
}

void WaitPumping(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 const std::function<bool()>& done)
{
    while (!changed.wait_for(lock, std::chrono::milliseconds(kPumpStepMs), done)) {
        lock.unlock();
        PumpMessages();
        lock.lock();
    }
}
