/*
 * Moves bytes through the master side of a pseudo-terminal under a time limit. Writing and reading
 * both try the transfer first and wait on the descriptor only when nothing moved, then try again
 * until the count is reached, an error comes or the time is up. The deadline is fixed at entry, so
 * repeated waits do not extend it.
 */
#include "tests/support/CPtyPair.h"

#include "platform/sys/Wait.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

bool CPtyPair::MasterWrite(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    const CWaitItem items[] = {CWaitItem::Writable(m_pty.MasterFd())};
    while (count > 0) {
        const long n = m_pty.WriteMaster(bytes, count);
        if (n < 0)
            return false;
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        // The time is looked at only when nothing was taken, so a transfer that keeps moving is
        // not cut off.
        const int left = MsLeft(deadline);
        if (left == 0)
            return false;
        WaitForAny(items, std::min(left, 100));
    }
    return true;
}

std::string CPtyPair::MasterRead(std::size_t count, int timeoutMs)
{
    std::string received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const CWaitItem items[] = {CWaitItem::Readable(m_pty.MasterFd())};
    while (received.size() < count) {
        char buffer[4096];
        // Asks for no more than is still missing, so later bytes stay for the next call: for a
        // count of 5000, at most 4096 and then, if all came, 904.
        const long n = m_pty.ReadMaster(buffer, std::min(sizeof buffer, count - received.size()));
        if (n < 0)
            break;
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const int left = MsLeft(deadline);
        if (left == 0)
            break;
        WaitForAny(items, left);
    }
    return received;
}
