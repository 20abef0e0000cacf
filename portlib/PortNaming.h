#pragma once
// How the enumerated devices become port-list entries on this system: the kind bits by
// driver, the maker's own CDC devices, the names of serial, bulk and loopback ports, and the
// COMn aliases that the quick COM-port commands use.

#include "platform/devices/CDeviceRecord.h"
#include "portlib/CPortDetailsEx.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSettingsStore;

// The kind bits of a serial port by its driver (PortNaming.cpp holds the table).
std::uint32_t SerialKindOf(const CDeviceRecord& record);

// A tty or virtual port: port name the kernel name (the path for virtual ports), display
// name left for CPortList::Add to build.
std::unique_ptr<CPortDetailsEx> SerialPortEntry(const CDeviceRecord& record);
// A bulk device, named "Bulk" + index; index counts from 1 in each enumeration.
std::unique_ptr<CPortDetailsEx> BulkPortEntry(const CDeviceRecord& record, int index);

// The built-in loopback port. Its device path is no node: CPortList::OpenPathOf makes the
// pseudo-terminal behind it on first use.
inline constexpr std::string_view kLoopbackDevicePath = "kob3:loopback";
std::unique_ptr<CPortDetailsEx> LoopbackPortEntry();

// COMn aliases: further names of a port. By default COMn is /dev/ttyS(n-1), the numbering
// compatibility layers on Linux use; the per-user settings map any COMn to
// another port, by any of its names or by a tty path:
//   [ComPorts]
//   COM3=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
inline constexpr std::string_view kComAliasSection = "ComPorts";
// The highest COMn that the settings are asked for.
inline constexpr int kMaxComNumber = 256;

struct CComAlias {
    std::string alias;  // "COM3"
    std::string target; // a name of the port it stands for
};

// "COMn" for the record of /dev/ttyS(n-1); empty for every other record.
std::string DefaultComAlias(const CDeviceRecord& record);
// The aliases the settings name, in the order COM1, COM2, ...
std::vector<CComAlias> ConfiguredComAliases(const CSettingsStore& settings);
