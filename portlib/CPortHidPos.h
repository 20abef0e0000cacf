#pragma once
// HID point-of-sale scanners: input reports carry a length byte at offset 1 and the bytes from
// offset 5; output reports are 0xFD, length, bytes; an enable feature report switches the
// scanner on after every open.

#include "portlib/CPortHidBase.h"

class CPortHidPos : public CPortHidBase {
public:
    explicit CPortHidPos(CDcb* pOwner);
    ~CPortHidPos() override;

    // Sends the enable feature report; true whatever the device answers.
    bool ApplySettings() override;
    bool OpenDevice(const std::string& path) override;

protected:
    void DeliverInput(const unsigned char* data, unsigned count) override;

private:
    void SendEnableReport();
};
