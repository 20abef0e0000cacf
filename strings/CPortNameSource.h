#pragma once
// How string groups learn the port name of a port: the port list answers for the ports it
// knows. Until one is installed, the first word of the name serves.

#include <string>
#include <string_view>

class CPortNameSource {
public:
    virtual ~CPortNameSource() = default;

    // The port name of the port called name (by any of its names); for a name that names no
    // known port, its first word.
    virtual std::string PortNameOf(std::string_view name) const = 0;

    // The installed source, or the first-word default.
    static const CPortNameSource& Active();
    // Installs the process-wide source; nullptr goes back to the default. The source must
    // outlive its installation.
    static void Install(const CPortNameSource* source);
};

// The text before the first blank or tab.
std::string FirstWordOf(std::string_view name);
