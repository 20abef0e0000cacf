#include "portlib/MessagePump.h"

#include <mutex>

namespace {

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
