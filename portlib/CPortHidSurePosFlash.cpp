// CPortHidSurePosFlash: reports passed through whole.
#include "portlib/CPortHidSurePosFlash.h"

#include "portlib/CDcb.h"

CPortHidSurePosFlash::CPortHidSurePosFlash(CDcb* pOwner) : CPortHidBase(pOwner)
{
    m_pOwner->m_bAdjustable = false;
}

CPortHidSurePosFlash::~CPortHidSurePosFlash()
{
    Close();
}

bool CPortHidSurePosFlash::ApplySettings()
{
    return true;
}

bool CPortHidSurePosFlash::Write(const unsigned char* data, int count)
{
    return WriteReport(data, count);
}

bool CPortHidSurePosFlash::OpenDevice(const std::string& path)
{
    const bool opened = CPortHidBase::OpenDevice(path);
    m_pOwner->m_bAdjustable = false;
    return opened;
}

void CPortHidSurePosFlash::DeliverInput(const unsigned char* data, unsigned count)
{
    DeliverOrKeep(data, count);
}
