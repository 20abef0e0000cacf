// The comm state on top of line levels and counters: a change of a level or a grown counter
// becomes a line event, a grown error counter also a latched line error.
#include "platform/serial/CSerialDevice.h"

#include "platform/serial/CommEvents.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct CModemLine {
    std::uint32_t status;
    std::uint32_t event;
};
// In the order of m_changeBalance.
constexpr CModemLine kCountedLines[] = {
    {kMsCtsOn, kEvCts}, {kMsDsrOn, kEvDsr}, {kMsRlsdOn, kEvRlsd}};

} // namespace

bool CSerialDevice::ClearCommError(std::uint32_t& errors, int* inQueue, int* outQueue)
{
    {
        std::lock_guard lock(m_stateMutex);
        SampleCountersLocked();
        errors = m_pendingErrors;
        m_pendingErrors = 0;
    }
    if (inQueue && !InQueueCount(*inQueue))
        return false;
    return !outQueue || OutQueueCount(*outQueue);
}

bool CSerialDevice::SampleLineState(std::uint32_t mask, CLineState& state, ELineSample what)
{
    std::lock_guard lock(m_stateMutex);
    const bool ok = SampleLocked(what);
    state.events = m_pendingEvents & mask;
    m_pendingEvents = 0;
    state.modemStatus = m_lastModemStatus;
    state.errors = 0;
    if (state.events & kEvErr)
        state.errors = std::exchange(m_pendingErrors, 0);
    return ok;
}

bool CSerialDevice::GetModemStatus(std::uint32_t& status)
{
    std::lock_guard lock(m_stateMutex);
    const bool ok = SampleLocked(ELineSample::Full);
    status = m_lastModemStatus;
    return ok;
}

bool CSerialDevice::CanSampleLineState() const
{
    std::lock_guard lock(m_stateMutex);
    return m_bModemLines || m_bCounters;
}

bool CSerialDevice::HasModemLines() const
{
    std::lock_guard lock(m_stateMutex);
    return m_bModemLines;
}

EModemWait CSerialDevice::WaitModemChange()
{
    return EModemWait::Unsupported;
}

void CSerialDevice::InterruptModemWait() {}

void CSerialDevice::StartLineState()
{
    std::lock_guard lock(m_stateMutex);
    std::uint32_t status = 0;
    m_bModemLines = QueryModemLines(status) != ELineQuery::Unsupported;
    m_lastModemStatus = status;
    CLineCounts counts;
    m_bCounters = QueryLineCounts(counts) != ELineQuery::Unsupported;
    m_lastCounts = counts;
    m_pendingErrors = 0;
    m_pendingEvents = 0;
    std::fill(std::begin(m_changeBalance), std::end(m_changeBalance), 0);
    m_bModemLinesMoved = false;
}

void CSerialDevice::LatchErrors(std::uint32_t errors)
{
    std::lock_guard lock(m_stateMutex);
    m_pendingErrors |= errors;
}

// The counters first: the level compare then accounts for every change counted so far.
bool CSerialDevice::SampleLocked(ELineSample what)
{
    const bool counters = SampleCountersLocked();
    if (what == ELineSample::Counters && !m_bModemLinesMoved)
        return counters;
    return SampleModemLinesLocked() && counters;
}

// A level change accounts for one counted change; two counted changes that no level change
// accounts for are a pulse between two samples. A level change seen before its count (the line
// moved between the counter and the level query) leaves -1, which that count evens out.
std::uint32_t CSerialDevice::ModemLineEventsLocked(std::uint32_t before, std::uint32_t now)
{
    std::uint32_t events = 0;
    for (std::size_t i = 0; i < std::size(kCountedLines); ++i) {
        const bool changed = ((before ^ now) & kCountedLines[i].status) != 0;
        int& balance = m_changeBalance[i];
        if (changed)
            balance = std::max(balance - 1, -1);
        if (changed || balance >= 2)
            events |= kCountedLines[i].event;
        if (balance > 0)
            balance %= 2;
    }
    if ((before ^ now) & now & kMsRingOn)
        events |= kEvRing;
    return events;
}

bool CSerialDevice::SampleModemLinesLocked()
{
    if (!m_bModemLines)
        return true;
    std::uint32_t status = 0;
    switch (QueryModemLines(status)) {
    case ELineQuery::Done:
        m_pendingEvents |= ModemLineEventsLocked(m_lastModemStatus, status);
        m_lastModemStatus = status;
        m_bModemLinesMoved = false;
        return true;
    case ELineQuery::Unsupported: m_bModemLines = false; return true;
    case ELineQuery::Failed: break;
    }
    return false;
}

bool CSerialDevice::SampleCountersLocked()
{
    if (!m_bCounters)
        return true;
    CLineCounts counts;
    switch (QueryLineCounts(counts)) {
    case ELineQuery::Done: {
        std::uint32_t errors = 0;
        if (counts.frame != m_lastCounts.frame)
            errors |= kCeFrame;
        if (counts.overrun != m_lastCounts.overrun)
            errors |= kCeOverrun;
        if (counts.parity != m_lastCounts.parity)
            errors |= kCeRxParity;
        if (counts.bufferOverrun != m_lastCounts.bufferOverrun)
            errors |= kCeRxOver;
        if (errors)
            m_pendingEvents |= kEvErr;
        if (counts.brk != m_lastCounts.brk) {
            errors |= kCeBreak;
            m_pendingEvents |= kEvBreak;
        }
        if (counts.ring != m_lastCounts.ring)
            m_pendingEvents |= kEvRing;
        const std::uint32_t moved[] = {counts.cts - m_lastCounts.cts, counts.dsr - m_lastCounts.dsr,
                                       counts.dcd - m_lastCounts.dcd};
        for (std::size_t i = 0; i < std::size(moved); ++i) {
            // Bounded, so that a driver that counts without end cannot wrap the sum.
            m_changeBalance[i] = static_cast<int>(
                std::min<std::int64_t>(std::int64_t{m_changeBalance[i]} + moved[i], 3));
            if (moved[i] != 0)
                m_bModemLinesMoved = true;
        }
        m_pendingErrors |= errors;
        m_lastCounts = counts;
        return true;
    }
    case ELineQuery::Unsupported: m_bCounters = false; return true;
    case ELineQuery::Failed: break;
    }
    return false;
}
