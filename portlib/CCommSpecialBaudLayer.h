#pragma once
// The serial port with the special baud rates of its port applied: the owner's rate is
// rewritten by the port's CFakeBaud2 record before the parameters reach the driver.

#include "portlib/CComm2.h"

class CCommSpecialBaudLayer : public CComm2 {
public:
    explicit CCommSpecialBaudLayer(CDcb* pOwner) : CComm2(pOwner) {}

    // Applies dcb with its rate mapped by the record stored under the owner's display name.
    bool ApplySettingsMapped(const CDcbRecord& dcb);
};
