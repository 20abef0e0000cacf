// poll() behind WaitForAny.
#include "platform/sys/Wait.h"

#include "platform/sys/CEvent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <poll.h>

namespace {

// Enough for every wait of the port layer; larger sets are rare and take the heap.
constexpr std::size_t kInlineItems = 8;

// A deadline 2.3 ms away gives 3. One already passed gives 0, so the next poll() looks once
// without blocking, and the upper bound keeps the result within poll's int.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    // Rounded up: a wait that woke 0.8 ms early must not end as a time-out.
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 0x7fffffff));
}

CWaitResult Poll(pollfd* fds, std::size_t count, int timeoutMs)
{
    const bool forever = timeoutMs < 0;
    // A negative timeout puts this deadline in the past, which does no harm because it is read
    // only when forever is false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int waitMs = timeoutMs;
    for (;;) {
        const int ready = ::poll(fds, count, waitMs);
        if (ready > 0)
            break;
        if (ready == 0)
            return {EWaitOutcome::Timeout};
        if (errno != EINTR)
            return {EWaitOutcome::Failed, 0, false, errno};
        if (!forever)
            waitMs = RemainingMs(deadline);
    }
    // The lowest index with any event decides the result, so a bad descriptor at index 2 is
    // reported only when entries 0 and 1 are quiet.
    for (std::size_t i = 0; i < count; ++i) {
        const short revents = fds[i].revents;
        if (revents == 0)
            continue;
        if (revents & POLLNVAL)
            return {EWaitOutcome::Failed, i, false, EBADF};
        // poll() reports POLLHUP and POLLERR without being asked, so an item can be Ready with
        // hangup set although it is neither readable nor writable.
        return {EWaitOutcome::Ready, i, (revents & (POLLHUP | POLLERR)) != 0, 0};
    }
    return {EWaitOutcome::Timeout};
}

} // namespace

CWaitItem CWaitItem::Of(const CEvent& event) noexcept
{
    return Readable(event.Fd());
}

CWaitResult WaitForAny(std::span<const CWaitItem> items, int timeoutMs) noexcept
{
    pollfd inlineFds[kInlineItems];
    pollfd* fds = inlineFds;
    std::unique_ptr<pollfd[]> heapFds;
    if (items.size() > kInlineItems) {
        // The function is noexcept, so a throwing new would end the program; this one lets the
        // caller see ENOMEM.
        heapFds.reset(new (std::nothrow) pollfd[items.size()]);
        if (!heapFds)
            return {EWaitOutcome::Failed, 0, false, ENOMEM};
        fds = heapFds.get();
    }
    // poll() ignores a negative fd and leaves its revents at 0, so an item with fd -1 never
    // becomes ready.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const short events = items[i].what == CWaitItem::EFor::Readable ? POLLIN : POLLOUT;
        fds[i] = {items[i].fd, events, 0};
    }
    return Poll(fds, items.size(), timeoutMs);
}
