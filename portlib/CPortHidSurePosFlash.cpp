// CPortHidSurePosFlash: reports passed through whole.
#include "portlib/CPortHidSurePosFlash.h"

#include "portlib/CDcb.h"

namespace {

// Whole reports, report id first, as the caller made them.
constexpr CHidReportFormat kFormat = {};

} // namespace

CPortHidSurePosFlash::CPortHidSurePosFlash(CDcb* pOwner) : CPortHidBase(pOwner, kFormat)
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
