// Virtual ports from the settings and from typed paths.
#include "platform/devices/VirtualPorts.h"

#include "platform/devices/TtyNodes.h"
#include "platform/settings/CSettingsStore.h"

#include <algorithm>
#include <glob.h>

namespace {

// Makes records for ttys that are named by path. ConfiguredVirtualPorts filters the patterns from
// the settings, and EnumerateVirtualPorts expands them and passes each path not yet listed to
// VirtualPortRecord. That function also takes a single path, and it leaves to InspectTtyNode
// whether the node is a port.
constexpr std::string_view kVirtualDescription = "Virtual port";

bool HasControlCharacter(std::string_view path)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 paths
    // would be refused.
    return std::any_of(path.begin(), path.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace

std::vector<std::string> ConfiguredVirtualPorts(const CSettingsStore& settings)
{
    std::vector<std::string> patterns;
    for (std::string& pattern : settings.GetStringList(kVirtualPortsSection, kVirtualPortsEntry))
        if (pattern.starts_with('/') && !HasControlCharacter(pattern))
            patterns.push_back(std::move(pattern));
    return patterns;
}

std::optional<CDeviceRecord> VirtualPortRecord(const std::string& path)
{
    if (!path.starts_with('/') || HasControlCharacter(path))
        return std::nullopt;
    const std::optional<CTtyNodeInfo> node = InspectTtyNode(path);
    if (!node)
        return std::nullopt;
    CDeviceRecord record;
    record.kind = EDeviceKind::SerialTty;
    record.isVirtual = true;
    record.devicePath = record.nodePath = record.portName = path;
    // The leading "/" checked above means rfind always finds one: "/tmp/vports/a" gives "a".
    record.kernelName = path.substr(path.rfind('/') + 1);
    record.driver = node->driver;
    record.description = kVirtualDescription;
    record.friendlyName = record.description + " (" + path + ")";
    return record;
}

void EnumerateVirtualPorts(const std::vector<std::string>& patterns,
                           std::vector<CDeviceRecord>& records)
{
    for (const std::string& pattern : patterns) {
        glob_t matches{};
        // With flags 0 the matches come sorted, and a pattern that matches nothing returns an
        // error instead of itself.
        if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
            for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
                const std::string path = matches.gl_pathv[i];
                const bool listed =
                    std::any_of(records.begin(), records.end(), [&](const CDeviceRecord& other) {
                        // Compared with case, as file names are. Records added by earlier patterns
                        // count too, so overlapping patterns list a path once.
                        return other.devicePath == path;
                    });
                if (listed)
                    continue;
                if (std::optional<CDeviceRecord> record = VirtualPortRecord(path))
                    records.push_back(std::move(*record));
            }
        }
        ::globfree(&matches);
    }
}
