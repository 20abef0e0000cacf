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

bool CFakeSerialDevice::SetModemLine(EModemLine line, bool on)
{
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
    std::lock_guard lock(m_pState->m_mutex);
    ++m_pState->m_modemQueries;
    status = m_pState->m_modemStatus;
    return ELineQuery::Done;
}

ELineQuery CFakeSerialDevice::QueryLineCounts(CLineCounts& counts)
{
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
