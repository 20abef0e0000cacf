#pragma once
// When the recorded traffic arrived: beside the data store, one entry per recorded block with
// the store position of its first unit (counted from the store's last Clear, trimmed units
// included) and the monotonic time the recording thread took. A ring of fixed size, made once,
// so that recording allocates nothing; when it is full the oldest entries go, and the lines of
// those blocks show no time. The wall-clock offset taken at the start turns the monotonic times
// into times of day.
//
// Not locked itself: it is written and read under the data store's lock (CTermDataBag's block
// observer and WithLock).

#include "terminal/CTermDataBag.h"

#include <cstdint>
#include <vector>

class CTimeIndex : public CTermDataBag::CBlockObserver {
public:
    // A block a line, for a store full of lines, and some room for short blocks.
    static constexpr std::size_t kDefaultCapacity = 131072;

    struct CEntry {
        std::uint64_t position = 0;
        // Nanoseconds of the monotonic clock.
        std::int64_t monotonicNs = 0;
    };

    explicit CTimeIndex(std::size_t capacity = kDefaultCapacity);

    // The monotonic clock, as the recorders take it.
    static std::int64_t NowNs();
    // Empties the index and takes the wall-clock offset anew.
    void Clear();
    // A block that starts at position, recorded at monotonicNs; positions only grow.
    void Record(std::uint64_t position, std::int64_t monotonicNs)
    {
        CEntry& entry = m_entries[m_next];
        entry.position = position;
        entry.monotonicNs = monotonicNs;
        m_next = m_next + 1 == m_entries.size() ? 0 : m_next + 1;
        if (m_count < m_entries.size())
            ++m_count;
    }
    // The store dropped everything before firstKept: older entries go, but the one whose block
    // the first kept unit belongs to stays.
    void Trim(std::uint64_t firstKept);

    // The store's observer: a block recorded now, a trim, a Clear.
    void OnBlock(std::uint64_t position) override { Record(position, NowNs()); }
    void OnTrim(std::uint64_t firstKept) override { Trim(firstKept); }
    void OnClear() override { Clear(); }

    // The time of the block that the unit at position belongs to, in nanoseconds since the
    // epoch; false when no entry covers it.
    bool WallTimeAt(std::uint64_t position, std::int64_t& wallNs) const;
    std::int64_t GetWallOffsetNs() const { return m_wallOffsetNs; }
    // For a loaded companion file: times that are wall times already.
    void SetWallOffsetNs(std::int64_t offsetNs) { m_wallOffsetNs = offsetNs; }

    std::size_t GetCount() const { return m_count; }
    // Entry i, 0 the oldest.
    const CEntry& GetEntry(std::size_t i) const { return m_entries[Slot(i)]; }

private:
    std::size_t Slot(std::size_t i) const
    {
        return (m_next + m_entries.size() - m_count + i) % m_entries.size();
    }

    std::vector<CEntry> m_entries;
    std::size_t m_next = 0;
    std::size_t m_count = 0;
    std::int64_t m_wallOffsetNs = 0;
};
