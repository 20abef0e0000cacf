#pragma once
// The port a manager creates for a COM port: the serial port bound to its owner's parameters.

#include "portlib/CCommSpecialBaudLayer.h"

class CPortCom : public CCommSpecialBaudLayer {
public:
    explicit CPortCom(CDcb* pOwner) : CCommSpecialBaudLayer(pOwner) {}

    // Opens path with the owner's parameters, then reads with the given callbacks.
    bool Open(const std::string& path, CPortDataCallback* pDataCallback, unsigned readChunk,
              CPortEventCallback* pEventCallback, std::uint32_t eventMask) override;
    bool ApplySettings() override;
    int GetBaudValue(const std::string& portName) const override;
    bool IsSerial() const override;
};
