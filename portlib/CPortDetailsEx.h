#pragma once
// One entry of the port list: the names a port goes by, the path it is opened with and the
// kind bits that choose its port class.

#include "portlib/CHidInfo.h"
#include "portlib/PortKinds.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CPortDetailsEx {
public:
    // The description of a HID device; null for the others.
    std::unique_ptr<CHidInfo> m_pInfo;
    // Shown in the selection boxes and stored in a terminal's settings.
    std::string m_displayName;
    std::string m_description;
    std::string m_friendlyName;
    // The short name: ttyUSB0, Bulk1, the whole path of a virtual port.
    std::string m_portName;
    // The stable name the port is compared and opened by (CPortList::OpenPathOf).
    std::string m_devicePath;
    // The node the device had when it was found; one more name to find the entry by.
    std::string m_nodePath;
    // Set by the enumeration and by arrival and removal, which run on other threads than
    // the readers of the list.
    std::atomic<bool> m_bPresent{false};
    std::uint32_t m_kind = PK_UNCLASSIFIED;
};
