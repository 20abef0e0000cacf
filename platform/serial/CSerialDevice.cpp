// The comm state on top of line levels and counters: a change of a level or a grown counter
// becomes a line event, a grown error counter also a latched line error.
#include "platform/serial/CSerialDevice.h"

#include "platform/serial/CommEvents.h"

#include <utility>

namespace {

// Events from the change of the modem lines.
std::uint32_t ModemEvents(std::uint32_t before, std::uint32_t now)
{
    const std::uint32_t changed = before ^ now;
    std::uint32_t events = 0;
    if (changed & kMsCtsOn)
        events |= kEvCts;
    if (changed & kMsDsrOn)
        events |= kEvDsr;
    if (changed & kMsRlsdOn)
        events |= kEvRlsd;
    if (changed & now & kMsRingOn)
        events |= kEvRing;
    return events;
}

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

bool CSerialDevice::SampleLineState(std::uint32_t mask, CLineState& state)
{
    std::lock_guard lock(m_stateMutex);
    const bool ok = SampleLocked();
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
    const bool ok = SampleLocked();
    status = m_lastModemStatus;
    return ok;
}

bool CSerialDevice::CanSampleLineState() const
{
    std::lock_guard lock(m_stateMutex);
    return m_bModemLines || m_bCounters;
}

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
}

void CSerialDevice::LatchErrors(std::uint32_t errors)
{
    std::lock_guard lock(m_stateMutex);
    m_pendingErrors |= errors;
}

bool CSerialDevice::SampleLocked()
{
    const bool modemLines = SampleModemLinesLocked();
    return SampleCountersLocked() && modemLines;
}

bool CSerialDevice::SampleModemLinesLocked()
{
    if (!m_bModemLines)
        return true;
    std::uint32_t status = 0;
    switch (QueryModemLines(status)) {
    case ELineQuery::Done:
        m_pendingEvents |= ModemEvents(m_lastModemStatus, status);
        m_lastModemStatus = status;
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
        m_pendingErrors |= errors;
        m_lastCounts = counts;
        return true;
    }
    case ELineQuery::Unsupported: m_bCounters = false; return true;
    case ELineQuery::Failed: break;
    }
    return false;
}
