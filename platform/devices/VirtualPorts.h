#pragma once
// Virtual ports: tty nodes and links that are no kernel device of their own (pseudo-terminals
// under socat links, tty0tty pairs), listed because the user names them.
//
// The user lists them in the per-user settings, section "VirtualPorts", entry "Paths": a list
// of absolute paths in which "*", "?" and "[...]" match as in the shell, for example
//   [VirtualPorts]
//   Paths=/tmp/vports/*, /dev/ttyV0
// A path the user types that names a tty character device is a virtual port as well.
// Whether a node is a tty is told by TtyNodes.h.

#include "platform/devices/CDeviceRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSettingsStore;

inline constexpr std::string_view kVirtualPortsSection = "VirtualPorts";
inline constexpr std::string_view kVirtualPortsEntry = "Paths";

// The configured patterns; relative ones are dropped, since they would depend on the folder
// the program was started in.
std::vector<std::string> ConfiguredVirtualPorts(const CSettingsStore& settings);

// Appends a record for every existing path the patterns match that is a tty character
// device, in sorted order per pattern, each path once.
void EnumerateVirtualPorts(const std::vector<std::string>& patterns,
                           std::vector<CDeviceRecord>& records);

// The record of a typed path: nothing unless it is absolute, free of control characters and
// names a tty character device now.
std::optional<CDeviceRecord> VirtualPortRecord(const std::string& path);
