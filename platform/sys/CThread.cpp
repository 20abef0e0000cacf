// std::thread with start failure as a result and best-effort priority.
#include "platform/sys/CThread.h"

#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

bool CThread::Start(std::function<void()> body, EPriority priority)
{
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([body = std::move(body), priority] {
            if (priority == EPriority::Highest)
                RaiseCurrentToHighest();
            body();
        });
    } catch (const std::system_error& error) {
        m_lastError = error.code().value();
        return false;
    }
    return true;
}

void CThread::Join()
{
    // A thread that joined itself would deadlock; the owner's destructor never runs on it.
    if (m_thread.joinable() && !IsCurrent())
        m_thread.join();
}

void CThread::RaiseCurrentToHighest() noexcept
{
    // Real-time scheduling could starve the desktop; the lowest nice value the user may set
    // is the "highest priority" a reader needs. Linux applies setpriority per thread id.
    const id_t self = static_cast<id_t>(::gettid());
    rlimit limit{};
    int lowestNice = 0;
    if (::geteuid() == 0)
        lowestNice = -20;
    else if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        lowestNice = 20 - static_cast<int>(limit.rlim_cur);
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (errno != 0 || current <= lowestNice)
        return;
    ::setpriority(PRIO_PROCESS, self, lowestNice);
}

void SleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
