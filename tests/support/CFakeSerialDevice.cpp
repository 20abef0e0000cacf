#include "tests/support/CFakeSerialDevice.h"

#include "platform/serial/SerialDeviceFactory.h"

void CFakeLineState::SetModemStatus(std::uint32_t status)
{
    std::lock_guard lock(m_mutex);
    m_modemStatus = status;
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
        if (m_pState->m_bDtr != on)
            m_pState->m_dtrHistory.push_back(on);
        m_pState->m_bDtr = on;
    } else {
        m_pState->m_bRts = on;
    }
    return true;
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
    SetSerialDeviceMaker([state = m_pState] { return std::make_unique<CFakeSerialDevice>(state); });
}

CFakeSerialDeviceScope::~CFakeSerialDeviceScope()
{
    SetSerialDeviceMaker({});
}
