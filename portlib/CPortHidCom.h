#pragma once
// HID serial emulation: input reports carry a length byte at offset 2 and the bytes from
// offset 3; output reports are 0x00, 0x30, length, bytes.

#include "portlib/CPortHidBase.h"

class CPortHidCom : public CPortHidBase {
public:
    explicit CPortHidCom(CDcb* pOwner);
    ~CPortHidCom() override;

    // The device takes no line parameters.
    bool ApplySettings() override;
    // Devices of the fixed-parameter table get their line parameters locked.
    bool OpenDevice(const std::string& path) override;

protected:
    void DeliverInput(const unsigned char* data, unsigned count) override;
};
