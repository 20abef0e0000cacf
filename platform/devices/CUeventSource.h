#pragma once
// A stream of device changes for one listener: the kernel's uevents (through libudev) or a
// test's injected events.

#include "platform/devices/CDeviceRecord.h"

#include <optional>
#include <string>

enum class EUeventAction { Add, Remove, Other };

struct CUevent {
    EUeventAction action = EUeventAction::Other;
    std::string sysPath;
    // Add: the device's record; nothing when the device is no port (or vanished already).
    std::optional<CDeviceRecord> record;
};

class CUeventSource {
public:
    virtual ~CUeventSource() = default;

    // Readable while events are queued; the listener polls it.
    virtual int Fd() const = 0;
    // Takes the next queued event; false when none is queued now.
    virtual bool Receive(CUevent& event) = 0;
};
