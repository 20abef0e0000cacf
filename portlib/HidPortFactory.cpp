// The HID port classes by classification.
#include "portlib/HidPortFactory.h"

#include "portlib/CPortHidCom.h"
#include "portlib/CPortHidPos.h"
#include "portlib/CPortHidSurePosFlash.h"
#include "portlib/CPortHidSurePosSio.h"

// The caller owns the new object; pOwner is handed to its constructor as it is. A class added to
// EHidPortClass needs a case here, or its devices get a null pointer.
std::unique_ptr<CPortHidBase> CreateHidPort(EHidPortClass portClass, CDcb* pOwner)
{
    switch (portClass) {
    case EHidPortClass::HidCom: return std::make_unique<CPortHidCom>(pOwner);
    case EHidPortClass::HidPos: return std::make_unique<CPortHidPos>(pOwner);
    case EHidPortClass::SurePosSio: return std::make_unique<CPortHidSurePosSio>(pOwner);
    case EHidPortClass::SurePosFlash: return std::make_unique<CPortHidSurePosFlash>(pOwner);
    case EHidPortClass::None: break;
    }
    return nullptr;
}
