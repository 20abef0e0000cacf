// CRxRing. The byte copies run under the lock too: the caller's Reset moves both positions,
// and a ring that is at most a few kilobytes copies faster than any contention could cost.
#include "portlib/CRxRing.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

CCommTimeouts DefaultTimeouts()
{
    CCommTimeouts timeouts;
    timeouts.readInterval = kMaxDword;
    return timeouts;
}

} // namespace

// A negative capacity counts as 0. Members are initialized in the order the class declares them,
// so m_capacity has its value before m_free and m_pData use it. A failed allocation leaves m_pData
// null, which Put and Get answer with 0.
CRxRing::CRxRing(int capacity)
    : m_timeouts(DefaultTimeouts()), m_capacity(std::max(capacity, 0)), m_free(m_capacity),
      m_pData(new (std::nothrow) unsigned char[static_cast<std::size_t>(m_capacity) + 1])
{}

bool CRxRing::IsValid() const
{
    std::lock_guard lock(m_lock);
    return m_pData != nullptr && m_hDataEvent.IsValid();
}

int CRxRing::Capacity() const
{
    std::lock_guard lock(m_lock);
    return m_capacity;
}

int CRxRing::FillLevel() const
{
    std::lock_guard lock(m_lock);
    return FillLevelLocked();
}

bool CRxRing::HasOverflowed() const
{
    std::lock_guard lock(m_lock);
    return m_bOverflow;
}

void CRxRing::Reset()
{
    std::lock_guard lock(m_lock);
    m_head = 0;
    m_tail = 0;
    m_free = m_capacity;
    m_bOverflow = false;
    m_wakeLevel = kNobodyWaits;
}

bool CRxRing::Resize(int capacity)
{
    if (capacity <= 0)
        return false;
    // The new buffer is made before the lock is taken and before any member changes, so a failure
    // leaves the ring as it was and the reader thread does not wait for the allocation.
    std::unique_ptr<unsigned char[]> data(
        new (std::nothrow) unsigned char[static_cast<std::size_t>(capacity) + 1]);
    if (!data)
        return false;
    std::lock_guard lock(m_lock);
    m_pData = std::move(data);
    m_capacity = capacity;
    m_head = 0;
    m_tail = 0;
    m_free = capacity;
    m_bOverflow = false;
    return true;
}

int CRxRing::Put(const unsigned char* data, int count)
{
    if (!data || count <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    if (!m_pData)
        return 0;
    // m_head equals m_tail both in a full ring and in an empty one, so m_free decides. A ring of
    // capacity 0 leaves here too, before the remainder below would divide by zero.
    if (m_free < count) {
        m_bOverflow = true;
        return 0;
    }
    // The copy splits at the end of the buffer. With capacity 10, m_head 8 and count 5, two bytes
    // go to 8 and 9, three to 0 through 2, and m_head becomes 13 % 10 = 3.
    const int first = std::min(count, m_capacity - m_head);
    std::memcpy(m_pData.get() + m_head, data, static_cast<std::size_t>(first));
    std::memcpy(m_pData.get(), data + first, static_cast<std::size_t>(count - first));
    m_head = (m_head + count) % m_capacity;
    m_free -= count;
    if (FillLevelLocked() >= m_wakeLevel)
        m_hDataEvent.Set();
    return count;
}

int CRxRing::GetByte()
{
    unsigned char byte = 0;
    return Get(&byte, 1) == 1 ? byte : -1;
}

int CRxRing::Get(unsigned char* buffer, int maximum)
{
    if (!buffer)
        return 0;
    std::lock_guard lock(m_lock);
    if (!m_pData)
        return 0;
    const int count = std::min(maximum, FillLevelLocked());
    if (count <= 0)
        return 0;
    const int first = std::min(count, m_capacity - m_tail);
    std::memcpy(buffer, m_pData.get() + m_tail, static_cast<std::size_t>(first));
    std::memcpy(buffer + first, m_pData.get(), static_cast<std::size_t>(count - first));
    m_tail = (m_tail + count) % m_capacity;
    m_free += count;
    return count;
}

void CRxRing::SetTimeouts(const CCommTimeouts& timeouts)
{
    std::lock_guard lock(m_lock);
    m_timeouts = timeouts;
}

bool CRxRing::IsNonBlocking() const
{
    std::lock_guard lock(m_lock);
    return m_timeouts.readInterval == kMaxDword && m_timeouts.readTotalMultiplier == 0 &&
           m_timeouts.readTotalConstant == 0;
}

void CRxRing::WaitFor(int count)
{
    if (IsNonBlocking())
        return;
    std::uint32_t waitMs = 0;
    {
        std::lock_guard lock(m_lock);
        // Data that came since the caller looked would not set the event any more.
        if (m_bInterrupted || FillLevelLocked() >= count)
            return;
        // The sum is made in 64 bits because count times the multiplier can exceed 32, then capped
        // to what the int of Wait can hold. A constant of 50, a multiplier of 2 and 10 bytes give
        // 70 ms; an interval of 100 would stretch that to 100.
        const std::uint64_t total =
            static_cast<std::uint64_t>(m_timeouts.readTotalConstant) +
            static_cast<std::uint64_t>(count) * m_timeouts.readTotalMultiplier;
        m_waitTotal = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0x7FFFFFFF));
        if (m_timeouts.readInterval == kMaxDword) {
            m_intervalLeft = 0;
        } else {
            m_intervalLeft = m_timeouts.readInterval;
            m_waitTotal =
                std::max(m_waitTotal, std::min<std::uint32_t>(m_intervalLeft, 0x7FFFFFFF));
        }
        // The level is set under the same lock as the fill check above, so a Put either came early
        // enough to be counted there or finds the level and sets the event.
        m_wakeLevel = count;
        waitMs = m_waitTotal;
    }
    m_hDataEvent.Wait(static_cast<int>(waitMs));
    std::lock_guard lock(m_lock);
    m_wakeLevel = kNobodyWaits;
}

int CRxRing::ReadByteWait()
{
    // The reset comes before the look at the fill level. The other way round, it could erase the
    // wake of a byte that arrived in between.
    m_hDataEvent.Reset();
    if (FillLevel() == 0)
        WaitFor(1);
    return GetByte();
}

int CRxRing::ReadWait(unsigned char* buffer, int count)
{
    if (!buffer || count <= 0)
        return 0;
    m_hDataEvent.Reset();
    if (FillLevel() < count)
        WaitFor(count);
    return Get(buffer, count);
}

bool CRxRing::IntervalTick(std::uint32_t elapsedMs)
{
    std::lock_guard lock(m_lock);
    // A budget that is just used up does not count as run out: 100 left and 100 elapsed leave 0,
    // and the next tick above 0 wakes the reader.
    if (m_intervalLeft < elapsedMs) {
        m_hDataEvent.Set();
        return true;
    }
    m_intervalLeft -= elapsedMs;
    return false;
}

void CRxRing::Interrupt()
{
    std::lock_guard lock(m_lock);
    // The event alone would not do: a reader that resets it just after this call still finds the
    // flag in WaitFor and does not go to sleep.
    m_bInterrupted = true;
    m_hDataEvent.Set();
}

void CRxRing::Resume()
{
    std::lock_guard lock(m_lock);
    m_bInterrupted = false;
}
