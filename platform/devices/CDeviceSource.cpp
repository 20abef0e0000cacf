// The resolvers from a device path to the node to open, shared by every source.
#include "platform/devices/CDeviceSource.h"

#include "platform/devices/TtyNodes.h"

#include "platform/devices/CUsbIdentity.h"

#include <cstdlib>
#include <memory>
#include <strings.h>

std::string CDeviceSource::ResolveNode(std::string_view devicePath)
{
    const std::optional<CUsbIdentity> wanted = CUsbIdentity::Parse(devicePath);
    // Any other path is returned without checking that it exists.
    if (!wanted)
        return std::string(devicePath);
    std::vector<CDeviceRecord> records;
    if (!Enumerate(records))
        return {};
    const std::string path(devicePath);
    // The exact name, ignoring case, is sought in all records first. If record 0 is the same
    // device elsewhere and record 3 matches exactly, record 3 wins.
    for (const CDeviceRecord& record : records)
        if (strcasecmp(record.devicePath.c_str(), path.c_str()) == 0)
            return record.nodePath;
    for (const CDeviceRecord& record : records) {
        const std::optional<CUsbIdentity> identity = CUsbIdentity::Parse(record.devicePath);
        if (identity && wanted->SameDeviceElsewhere(*identity))
            return record.nodePath;
    }
    return {};
}

std::string CDeviceSource::CanonicalNode(const std::string& path)
{
    // Given a null buffer, realpath() allocates the result with malloc, hence free as the deleter.
    // It returns null when a part of the path is missing or a link dangles, which becomes the
    // empty string.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::vector<std::string> CDeviceSource::ActiveConsoles() const
{
    return ReadActiveConsoles();
}
