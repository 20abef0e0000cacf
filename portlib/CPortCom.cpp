/*
 * Binds the serial port to its owner's m_dcb: opening and applying settings both pass that same
 * record down, and reading starts only once the open has succeeded.
 */
#include "portlib/CPortCom.h"

#include "portlib/CDcb.h"

bool CPortCom::Open(const std::string& path, CPortDataCallback* pDataCallback, unsigned readChunk,
                    CPortEventCallback* pEventCallback, std::uint32_t eventMask)
{
    if (!OpenComm(path, m_pOwner->m_dcb))
        return false;
    return StartReading(pDataCallback, readChunk, pEventCallback, eventMask);
}

bool CPortCom::ApplySettings()
{
    return ApplySettingsMapped(m_pOwner->m_dcb);
}

int CPortCom::GetBaudValue(const std::string&) const
{
    return 0;
}

bool CPortCom::IsSerial() const
{
    return true;
}
