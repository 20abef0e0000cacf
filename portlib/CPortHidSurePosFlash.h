#pragma once
// SurePOS scanner interfaces in flash-update mode: whole reports pass unchanged in both
// directions, report id first.

#include "portlib/CPortHidBase.h"

class CPortHidSurePosFlash : public CPortHidBase {
public:
    explicit CPortHidSurePosFlash(CDcb* pOwner);
    ~CPortHidSurePosFlash() override;

    bool ApplySettings() override;
    bool OpenDevice(const std::string& path) override;

protected:
    void DeliverInput(const unsigned char* data, unsigned count) override;
};
