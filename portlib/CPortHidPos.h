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
    bool WriteByte(int byte) override;
    // Pieces of up to the output report length − 2 bytes and at most 255, one report each.
    bool Write(const unsigned char* data, int count) override;
    bool OpenDevice(const std::string& path) override;

protected:
    void DeliverInput(const unsigned char* data, unsigned count) override;

private:
    void SendEnableReport();
};
