// eventfd side of CEvent.
#include "platform/sys/CEvent.h"

#include "platform/sys/Wait.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CEvent::CEvent() noexcept : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!m_fd)
        m_lastError = errno;
}

bool CEvent::Set() noexcept
{
    const std::uint64_t one = 1;
    for (;;) {
        if (::write(m_fd.Get(), &one, sizeof one) == static_cast<ssize_t>(sizeof one))
            return true;
        if (errno == EINTR)
            continue;
        // EAGAIN means the counter is at its maximum: the event is set already.
        return errno == EAGAIN;
    }
}

bool CEvent::Reset() noexcept
{
    std::uint64_t count = 0;
    for (;;) {
        // Without EFD_SEMAPHORE one read takes the whole counter to zero.
        if (::read(m_fd.Get(), &count, sizeof count) == static_cast<ssize_t>(sizeof count))
            return true;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN;
    }
}

bool CEvent::IsSet() const noexcept
{
    return Wait(0);
}

bool CEvent::Wait(int timeoutMs) const noexcept
{
    const CWaitItem item = CWaitItem::Readable(m_fd.Get());
    return WaitForAny({&item, 1}, timeoutMs).outcome == EWaitOutcome::Ready;
}
