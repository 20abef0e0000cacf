#pragma once
// The recorded traffic of one terminal: every byte with its direction, in order, plus an index
// of where each line begins. Appended to from the reader thread and the user-interface thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One recorded byte: bits 0-7 the data byte, bit 8 or bit 9 its direction.
using TermUnit = std::uint16_t;

inline constexpr TermUnit DIR_RX = 0x0100;
inline constexpr TermUnit DIR_TX = 0x0200;

class CTermDataBag {
public:
    static constexpr std::uint32_t MAX_LINES = 100000;
    static constexpr std::uint32_t LINES_TO_DROP = 33333;
    static constexpr std::uint32_t MAX_UNITS = 2097150;
    static constexpr std::uint32_t UNITS_TO_DROP = 1048575;
    static constexpr std::uint32_t UNIT_RESERVE = 2097152;
    static constexpr std::uint32_t LINE_RESERVE = 26214;

    // Told, under the store's lock and on the recording thread, of every block (the position
    // of its first unit, counted from the last Clear with the dropped units), of every trim
    // (the position of the first unit kept) and of every Clear.
    class CBlockObserver {
    public:
        virtual void OnBlock(std::uint64_t position) = 0;
        virtual void OnTrim(std::uint64_t firstKept) = 0;
        virtual void OnClear() = 0;

    protected:
        ~CBlockObserver() = default;
    };

    CTermDataBag();

    CTermDataBag(const CTermDataBag&) = delete;
    CTermDataBag& operator=(const CTermDataBag&) = delete;

    // True when old data was dropped to stay within the limits during this call.
    bool AddUnit(TermUnit unit);
    // A block under one hold of the lock; true when old data was dropped anywhere in it.
    bool AddUnits(const TermUnit* units, std::uint32_t count);
    // The same for bytes of one direction, each stored with the direction's bit.
    bool AddBytes(const unsigned char* bytes, std::uint32_t count, TermUnit direction);
    // Makes room for count units when that is more than the store holds; before loading a file.
    void Reserve(std::uint32_t count);
    void Clear();

    // Copy the start of line `line` (at most `maximum` units) or a run of units; both return
    // the number copied, 0 for a line or first unit out of range.
    std::uint32_t GetLine(std::uint32_t line, TermUnit* buffer, std::uint32_t maximum) const;
    std::uint32_t GetUnits(std::uint32_t first, TermUnit* buffer, std::uint32_t count) const;
    // An index past the last line is taken as the last line.
    std::uint32_t GetLineStart(std::uint32_t line) const;

    // Time stamps: the observer (null: none; it must outlive the store or be taken away), the
    // position of unit 0, and a call under the store's lock, for reading what the observer
    // keeps.
    void SetBlockObserver(CBlockObserver* observer);
    std::uint64_t GetFirstPosition() const;
    template <typename TFunction>
    decltype(auto) WithLock(TFunction&& function) const
    {
        std::lock_guard guard(m_lock);
        return function();
    }

    // What a view keeps to find, at its next update, what is new: the unit count and the trim
    // generation, which counts every trim and every Clear, of one moment. With the same
    // generation the store only grew since; with another it trimmed or was cleared, and may
    // have grown past the count seen before.
    struct CUnitMark {
        std::uint32_t unitCount = 0;
        std::uint32_t trimGeneration = 0;
    };

    // Read without the lock: a reader on another thread may see values a little behind.
    std::uint32_t GetUnitCount() const { return GetUnitMark().unitCount; }
    std::uint32_t GetTrimGeneration() const { return GetUnitMark().trimGeneration; }
    // Both halves from one read, never a count from before a trim with a generation after it.
    CUnitMark GetUnitMark() const
    {
        const std::uint64_t mark = m_unitMark.load(std::memory_order_acquire);
        return {static_cast<std::uint32_t>(mark), static_cast<std::uint32_t>(mark >> 32)};
    }
    std::uint32_t GetLineCount() const { return m_lineCount.load(std::memory_order_acquire); }
    // The line on which the next byte will appear.
    std::uint32_t GetLastLine() const { return m_lastLine.load(std::memory_order_acquire); }

private:
    static constexpr std::uint8_t kLineEnd1 = 0x0D;
    static constexpr std::uint8_t kLineEnd2 = 0x0A;
    // Bytes are turned into units this many at a time: as many as a reader delivers at once.
    static constexpr std::uint32_t kByteChunk = 4096;

    static bool IsLineEnd(TermUnit unit);
    bool AddUnitLocked(TermUnit unit);
    bool AddUnitsLocked(const TermUnit* units, std::uint32_t count);
    void DropLines(std::uint32_t count);
    void DropUnits(std::uint32_t atLeast);
    void ResetLocked();
    void PublishCounts();
    void NoteBlock(std::uint32_t count);
    void NoteTrim(bool trimmed);

    std::uint8_t m_prevByte = 0;
    // Raised under the lock; readers see it through the published mark.
    std::uint32_t m_trimGeneration = 0;
    std::vector<TermUnit> m_units;
    std::vector<std::uint32_t> m_lineStarts;
    // The units dropped since the last Clear; with the observer, under the lock.
    std::uint64_t m_firstPosition = 0;
    CBlockObserver* m_pObserver = nullptr;
    mutable std::recursive_mutex m_lock;
    // Mirrors of the array sizes, so the views can read them without waiting for the lock. The
    // unit count shares one word with the trim generation (in the upper half), so that the two
    // are published and read as a pair.
    std::atomic<std::uint64_t> m_unitMark{0};
    std::atomic<std::uint32_t> m_lineCount{1};
    std::atomic<std::uint32_t> m_lastLine{0};
};
