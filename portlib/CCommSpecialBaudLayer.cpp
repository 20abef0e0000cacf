#include "portlib/CCommSpecialBaudLayer.h"

#include "portlib/CDcb.h"
#include "portlib/CSpecialBaudTable.h"

bool CCommSpecialBaudLayer::ApplySettingsMapped(const CDcbRecord& dcb)
{
    m_dcb = dcb;
    // The dialog stores records under the display name; the owner's status text would say
    // "Bad Config" during an open, so the display name itself is the key.
    const CFakeBaud2 record = SpecialBauds().Lookup(m_pOwner->m_displayName);
    m_dcb.baudRate = record.MapBaud(dcb.baudRate);
    return CComm2::ApplySettings();
}
