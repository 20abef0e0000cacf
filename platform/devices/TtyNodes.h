#pragma once
// What a character-device node is as a port, told by its device numbers and the kernel's list
// of tty drivers (/proc/tty/drivers); no node is opened.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/tty/drivers: a tty driver's device numbers.
struct CTtyDriverRange {
    std::string name;
    unsigned major = 0;
    unsigned firstMinor = 0;
    unsigned lastMinor = 0;
    std::string type; // "serial", "pty:slave", "pty:master", "console", "system:/dev/tty", ...
};

std::vector<CTtyDriverRange> ParseTtyDrivers(std::string_view text);

// The kernel names of the active system consoles ("tty0 ttyS0" in
// /sys/class/tty/console/active): a serial console is no port for a terminal to open.
std::vector<std::string> ParseActiveConsoles(std::string_view text);
std::vector<std::string> ReadActiveConsoles();

struct CTtyNodeInfo {
    std::string driver;
    // The node's device numbers belong to a kernel device in sysfs, which the udev
    // enumeration lists anyway; false for pseudo-terminals and other purely virtual ttys.
    bool hasKernelDevice = false;
};

// What the node at path (links followed) is as a port: nothing unless it is a character
// device of a tty driver that serves ports (not the console, /dev/tty, /dev/ptmx or pty
// masters).
std::optional<CTtyNodeInfo> InspectTtyNode(const std::string& path);
