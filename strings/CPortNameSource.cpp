// The installed port name source and its first-word default.
#include "strings/CPortNameSource.h"

namespace {

// Keeps one process-wide pointer to the port name source in use; Install sets it without taking
// ownership, and Active answers with the first-word source while it is null.
class CFirstWordPortNames : public CPortNameSource {
public:
    std::string PortNameOf(std::string_view name) const override { return FirstWordOf(name); }
};

const CFirstWordPortNames s_firstWordPortNames;
const CPortNameSource* s_installed = nullptr;

} // namespace

std::string FirstWordOf(std::string_view name)
{
    // Without a blank or tab the whole name is returned.
    return std::string(name.substr(0, name.find_first_of(" \t")));
}

const CPortNameSource& CPortNameSource::Active()
{
    return s_installed ? *s_installed : s_firstWordPortNames;
}

void CPortNameSource::Install(const CPortNameSource* source)
{
    s_installed = source;
}
