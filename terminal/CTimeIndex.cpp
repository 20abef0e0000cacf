// The ring's trim, the lookup by bisection and the clocks.
#include "terminal/CTimeIndex.h"

#include <chrono>

CTimeIndex::CTimeIndex(std::size_t capacity) : m_entries(capacity > 0 ? capacity : 1)
{
    Clear();
}

std::int64_t CTimeIndex::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CTimeIndex::Clear()
{
    m_next = 0;
    m_count = 0;
    const std::int64_t wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    m_wallOffsetNs = wall - NowNs();
}

void CTimeIndex::Trim(std::uint64_t firstKept)
{
    // Keep the last entry at or before the cut: its block may go on past it.
    while (m_count > 1 && GetEntry(1).position <= firstKept)
        --m_count;
}

bool CTimeIndex::WallTimeAt(std::uint64_t position, std::int64_t& wallNs) const
{
    // The last entry that starts at or before position.
    std::size_t low = 0;
    std::size_t high = m_count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (GetEntry(middle).position <= position)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return false;
    wallNs = GetEntry(low - 1).monotonicNs + m_wallOffsetNs;
    return true;
}
