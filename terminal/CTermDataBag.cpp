// Appending, trimming and copying out of the terminal data store.
#include "terminal/CTermDataBag.h"

#include <algorithm>
#include <cstring>

CTermDataBag::CTermDataBag()
{
    ResetLocked();
}

bool CTermDataBag::AddUnit(TermUnit unit)
{
    std::lock_guard guard(m_lock);
    NoteBlock(1);
    const bool trimmed = AddUnitLocked(unit);
    NoteTrim(trimmed);
    PublishCounts();
    return trimmed;
}

bool CTermDataBag::AddUnits(const TermUnit* units, std::uint32_t count)
{
    std::lock_guard guard(m_lock);
    NoteBlock(count);
    const bool trimmed = AddUnitsLocked(units, count);
    NoteTrim(trimmed);
    PublishCounts();
    return trimmed;
}

void CTermDataBag::NoteBlock(std::uint32_t count)
{
    if (m_pObserver && count > 0)
        m_pObserver->OnBlock(m_firstPosition + m_units.size());
}

void CTermDataBag::NoteTrim(bool trimmed)
{
    if (m_pObserver && trimmed)
        m_pObserver->OnTrim(m_firstPosition);
}

void CTermDataBag::SetBlockObserver(CBlockObserver* observer)
{
    std::lock_guard guard(m_lock);
    m_pObserver = observer;
}

std::uint64_t CTermDataBag::GetFirstPosition() const
{
    std::lock_guard guard(m_lock);
    return m_firstPosition;
}

bool CTermDataBag::AddBytes(const unsigned char* bytes, std::uint32_t count, TermUnit direction)
{
    // Converted on the stack a chunk at a time: nothing is allocated, and the lock is taken
    // once for all chunks.
    TermUnit units[kByteChunk];
    std::lock_guard guard(m_lock);
    NoteBlock(count);
    bool trimmed = false;
    for (std::uint32_t first = 0; first < count; first += kByteChunk) {
        const std::uint32_t chunk = std::min(kByteChunk, count - first);
        for (std::uint32_t i = 0; i < chunk; ++i)
            units[i] = static_cast<TermUnit>(bytes[first + i] | direction);
        trimmed |= AddUnitsLocked(units, chunk);
    }
    NoteTrim(trimmed);
    PublishCounts();
    return trimmed;
}

bool CTermDataBag::AddUnitsLocked(const TermUnit* units, std::uint32_t count)
{
    bool trimmed = false;
    const TermUnit* const end = units + count;
    while (units < end) {
        // A run without line ends that stays within the unit limit changes no line start and
        // trims nothing, so it goes in as one block; everything else goes unit by unit.
        const std::size_t room = MAX_UNITS - m_units.size();
        const TermUnit* runEnd = units + std::min<std::size_t>(room, end - units);
        runEnd = std::find_if(units, runEnd, IsLineEnd);
        if (runEnd == units) {
            trimmed |= AddUnitLocked(*units++);
            continue;
        }
        m_units.insert(m_units.end(), units, runEnd);
        m_prevByte = static_cast<std::uint8_t>(runEnd[-1] & 0xFF);
        units = runEnd;
    }
    return trimmed;
}

bool CTermDataBag::IsLineEnd(TermUnit unit)
{
    const auto byte = static_cast<std::uint8_t>(unit & 0xFF);
    return byte == kLineEnd1 || byte == kLineEnd2;
}

bool CTermDataBag::AddUnitLocked(TermUnit unit)
{
    m_units.push_back(unit);
    const auto unitCount = static_cast<std::uint32_t>(m_units.size());
    const auto byte = static_cast<std::uint8_t>(unit & 0xFF);
    if (byte == kLineEnd1) {
        m_lineStarts.push_back(unitCount);
    } else if (byte == kLineEnd2) {
        // The LF joins the line that the CR before it ended. When trimming took that CR's line
        // away, line 0 is the only one left and must keep its start 0: the LF then ends a line
        // of its own.
        if (m_prevByte == kLineEnd1 && m_lineStarts.size() > 1)
            m_lineStarts.back() = unitCount;
        else
            m_lineStarts.push_back(unitCount);
    }
    m_prevByte = byte;

    bool trimmed = false;
    if (m_lineStarts.size() > MAX_LINES) {
        DropLines(LINES_TO_DROP);
        trimmed = true;
    }
    if (m_units.size() > MAX_UNITS) {
        DropUnits(UNITS_TO_DROP);
        trimmed = true;
    }
    if (trimmed)
        ++m_trimGeneration;
    return trimmed;
}

void CTermDataBag::DropLines(std::uint32_t count)
{
    const std::uint32_t cut = m_lineStarts[count];
    m_firstPosition += cut;
    m_units.erase(m_units.begin(), m_units.begin() + cut);
    m_lineStarts.erase(m_lineStarts.begin(), m_lineStarts.begin() + count);
    for (std::uint32_t& start : m_lineStarts)
        start -= cut;
}

void CTermDataBag::DropUnits(std::uint32_t atLeast)
{
    // Line starts rise strictly, so the first line that begins at or after the cut is found
    // by bisection.
    const auto firstKept = std::lower_bound(m_lineStarts.begin(), m_lineStarts.end(), atLeast);
    if (firstKept != m_lineStarts.end())
        DropLines(static_cast<std::uint32_t>(firstKept - m_lineStarts.begin()));
    else if (m_lineStarts.size() == 1) {
        m_firstPosition += atLeast;
        m_units.erase(m_units.begin(), m_units.begin() + atLeast);
    } else
        DropLines(static_cast<std::uint32_t>(m_lineStarts.size() - 1));
}

void CTermDataBag::Reserve(std::uint32_t count)
{
    std::lock_guard guard(m_lock);
    if (count > m_units.size())
        m_units.reserve(count);
}

void CTermDataBag::Clear()
{
    std::lock_guard guard(m_lock);
    ++m_trimGeneration;
    ResetLocked();
    if (m_pObserver)
        m_pObserver->OnClear();
}

void CTermDataBag::ResetLocked()
{
    m_units.clear();
    m_lineStarts.clear();
    m_units.reserve(UNIT_RESERVE);
    m_lineStarts.reserve(LINE_RESERVE);
    m_lineStarts.push_back(0);
    m_prevByte = 0;
    m_firstPosition = 0;
    PublishCounts();
}

void CTermDataBag::PublishCounts()
{
    const auto lines = static_cast<std::uint32_t>(m_lineStarts.size());
    m_unitMark.store(std::uint64_t{m_trimGeneration} << 32 | m_units.size(),
                     std::memory_order_release);
    m_lineCount.store(lines, std::memory_order_release);
    m_lastLine.store(lines - 1, std::memory_order_release);
}

std::uint32_t CTermDataBag::GetLine(std::uint32_t line, TermUnit* buffer,
                                    std::uint32_t maximum) const
{
    if (line >= GetLineCount())
        return 0;
    std::lock_guard guard(m_lock);
    // Trimming on the other thread may have removed the line since the look above.
    if (line >= m_lineStarts.size())
        return 0;
    const std::uint32_t start = m_lineStarts[line];
    const std::uint32_t end = line + 1 < m_lineStarts.size()
                                  ? m_lineStarts[line + 1]
                                  : static_cast<std::uint32_t>(m_units.size());
    const std::uint32_t copied = std::min(maximum, end - start);
    if (copied > 0)
        std::memcpy(buffer, m_units.data() + start, copied * sizeof(TermUnit));
    return copied;
}

std::uint32_t CTermDataBag::GetUnits(std::uint32_t first, TermUnit* buffer,
                                     std::uint32_t count) const
{
    std::lock_guard guard(m_lock);
    const auto unitCount = static_cast<std::uint32_t>(m_units.size());
    if (first >= unitCount)
        return 0;
    const std::uint32_t copied = std::min(count, unitCount - first);
    if (copied > 0)
        std::memcpy(buffer, m_units.data() + first, copied * sizeof(TermUnit));
    return copied;
}

std::uint32_t CTermDataBag::GetLineStart(std::uint32_t line) const
{
    std::lock_guard guard(m_lock);
    const std::size_t index = std::min<std::size_t>(line, m_lineStarts.size() - 1);
    return m_lineStarts[index];
}
