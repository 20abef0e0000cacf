/*
 * Gives tests a serial port whose bytes pass through the real terminal code while its modem lines,
 * counters and break are simulated. Both sides meet in one mutex-guarded CFakeLineState: the test
 * changes it, the device reads it and records there what the port did. While a
 * CFakeSerialDeviceScope lives, its maker hands that state to each device it creates. Line changes
 * bump a counter that a blocked WaitModemChange watches, and the same condition variable tells the
 * test when a wait begins and the interrupting thread when it has ended.
 */
#include "tests/support/CFakeSerialDevice.h"

#include "platform/serial/CommEvents.h"
#include "platform/serial/SerialDeviceFactory.h"

#include <chrono>
#include <utility>

// The XOR leaves the lines that differ, so rising and falling edges both count: going from CTS to
// CTS and DSR adds 1 to dsr only. A ring change wakes a wait but adds nothing to the ring counter,
// which moves only through AddCounts.
void CFakeLineState::SetModemStatus(std::uint32_t status)
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t changed = m_modemStatus ^ status;
    m_counts.cts += (changed & kMsCtsOn) ? 1 : 0;
    m_counts.dsr += (changed & kMsDsrOn) ? 1 : 0;
    m_counts.dcd += (changed & kMsRlsdOn) ? 1 : 0;
    m_modemStatus = status;
    if (changed & (kMsCtsOn | kMsDsrOn | kMsRlsdOn | kMsRingOn)) {
        ++m_lineChanges;
        m_lineChanged.notify_all();
    }
}

void CFakeLineState::SetKernelWait(bool supported)
{
    std::lock_guard lock(m_mutex);
    m_bKernelWait = supported;
}

void CFakeLineState::AddCounts(const CLineCounts& delta)
{
    std::lock_guard lock(m_mutex);
    m_counts.ring += delta.ring;
    m_counts.frame += delta.frame;
    m_counts.overrun += delta.overrun;
    m_counts.parity += delta.parity;
    m_counts.brk += delta.brk;
    m_counts.bufferOverrun += delta.bufferOverrun;
    m_counts.cts += delta.cts;
    m_counts.dsr += delta.dsr;
    m_counts.dcd += delta.dcd;
    // Frame, parity, overrun and break counts do not end a line-change wait; only the four line
    // counters do.
    if (delta.ring != 0 || delta.cts != 0 || delta.dsr != 0 || delta.dcd != 0) {
        ++m_lineChanges;
        m_lineChanged.notify_all();
    }
}

bool CFakeLineState::WaitForLineWait(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_lineChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_bLineWaiting; });
}

void CFakeLineState::FailNextOpen(int error)
{
    std::lock_guard lock(m_mutex);
    m_openError = error;
}

bool CFakeLineState::IsDtrOn() const
{
    std::lock_guard lock(m_mutex);
    return m_bDtr;
}

bool CFakeLineState::IsRtsOn() const
{
    std::lock_guard lock(m_mutex);
    return m_bRts;
}

std::vector<bool> CFakeLineState::DtrHistory() const
{
    std::lock_guard lock(m_mutex);
    return m_dtrHistory;
}

std::vector<CFakeLineState::CBreakChange> CFakeLineState::BreakHistory() const
{
    std::lock_guard lock(m_mutex);
    return m_breakHistory;
}

int CFakeLineState::ModemQueryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_modemQueries;
}

long long CFakeLineState::DeviceCallCount() const
{
    return m_deviceCalls.load(std::memory_order_relaxed);
}

bool CFakeSerialDevice::Open(const std::string& path)
{
    // The error is taken out and cleared in one step, so it fails a single open. The lock is
    // released before the real open runs.
    int error = 0;
    {
        std::lock_guard lock(m_pState->m_mutex);
        error = std::exchange(m_pState->m_openError, 0);
    }
    if (error != 0) {
        SetLastError(error);
        return false;
    }
    return CTermiosDevice::Open(path);
}

long CFakeSerialDevice::Read(void* buffer, std::size_t count)
{
    CountCall();
    return CTermiosDevice::Read(buffer, count);
}

long CFakeSerialDevice::Write(const void* data, std::size_t count)
{
    CountCall();
    return CTermiosDevice::Write(data, count);
}

bool CFakeSerialDevice::InQueueCount(int& count)
{
    CountCall();
    return CTermiosDevice::InQueueCount(count);
}

bool CFakeSerialDevice::OutQueueCount(int& count)
{
    CountCall();
    return CTermiosDevice::OutQueueCount(count);
}

bool CFakeSerialDevice::Purge(bool rx, bool tx)
{
    CountCall();
    return CTermiosDevice::Purge(rx, tx);
}

bool CFakeSerialDevice::SetModemLine(EModemLine line, bool on)
{
    CountCall();
    std::lock_guard lock(m_pState->m_mutex);
    if (line == EModemLine::Dtr) {
        // Only real changes enter the history. DTR starts off, so off, on, on, off is recorded as
        // true, false.
        if (m_pState->m_bDtr != on)
            m_pState->m_dtrHistory.push_back(on);
        m_pState->m_bDtr = on;
    } else {
        m_pState->m_bRts = on;
    }
    return true;
}

bool CFakeSerialDevice::SetBreak(bool on)
{
    CountCall();
    std::lock_guard lock(m_pState->m_mutex);
    // Each call is recorded, even one that repeats the current state.
    m_pState->m_breakHistory.push_back({on, std::chrono::steady_clock::now()});
    return true;
}

EModemWait CFakeSerialDevice::WaitModemChange()
{
    CountCall();
    std::unique_lock lock(m_pState->m_mutex);
    if (!m_pState->m_bKernelWait)
        return EModemWait::Unsupported;
    // Only changes after this point end the wait; an earlier one shows in the counters alone.
    const long long before = m_pState->m_lineChanges;
    m_pState->m_bLineWaiting = true;
    // Wakes a test in WaitForLineWait. The wait below then releases the mutex, so a change the
    // test makes next cannot slip in before it.
    m_pState->m_lineChanged.notify_all();
    m_pState->m_lineChanged.wait(
        lock, [&] { return m_bWaitInterrupted || m_pState->m_lineChanges != before; });
    m_pState->m_bLineWaiting = false;
    // Lets InterruptModemWait return, which waits for the flag to drop.
    m_pState->m_lineChanged.notify_all();
    // An interrupt wins over a change that came at the same time, and is used up here.
    if (std::exchange(m_bWaitInterrupted, false))
        return EModemWait::Interrupted;
    return EModemWait::Changed;
}

// Returns only once no wait is in progress. With none running it returns at once, and the flag
// stays set to end this device's next supported wait immediately.
void CFakeSerialDevice::InterruptModemWait()
{
    std::unique_lock lock(m_pState->m_mutex);
    m_bWaitInterrupted = true;
    m_pState->m_lineChanged.notify_all();
    m_pState->m_lineChanged.wait(lock, [&] { return !m_pState->m_bLineWaiting; });
}

ELineQuery CFakeSerialDevice::QueryModemLines(std::uint32_t& status)
{
    CountCall();
    std::lock_guard lock(m_pState->m_mutex);
    ++m_pState->m_modemQueries;
    status = m_pState->m_modemStatus;
    return ELineQuery::Done;
}

ELineQuery CFakeSerialDevice::QueryLineCounts(CLineCounts& counts)
{
    CountCall();
    std::lock_guard lock(m_pState->m_mutex);
    counts = m_pState->m_counts;
    return ELineQuery::Done;
}

CFakeSerialDeviceScope::CFakeSerialDeviceScope() : m_pState(std::make_shared<CFakeLineState>())
{
    // The maker holds its own reference to the state, and so does each device, so a port that
    // outlives the scope still has valid state.
    SetSerialDeviceMaker([state = m_pState] { return std::make_unique<CFakeSerialDevice>(state); });
}

CFakeSerialDeviceScope::~CFakeSerialDeviceScope()
{
    SetSerialDeviceMaker({});
}
