#pragma once
// Names of network ports: "tcp://HOST:PORT" carries raw bytes, "rfc2217://HOST:PORT" a serial
// port of a device server with its line parameters and modem lines (telnet with the COM-PORT
// option). HOST is a name, an IPv4 address or an IPv6 address in brackets
// ("rfc2217://[::1]:2217"); PORT is 1 to 65535. The name is also the port's display name.
//
// The per-user settings list the network ports the port list shows:
//   [NetworkPorts]
//   Ports=tcp://lab-box:3001, rfc2217://192.168.1.20:2217

#include "portlib/CPortDetailsEx.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSettingsStore;

inline constexpr std::string_view kNetworkPortsSection = "NetworkPorts";
inline constexpr std::string_view kNetworkPortsEntry = "Ports";

enum class ENetworkScheme { Tcp, Rfc2217 };

struct CNetworkPortName {
    ENetworkScheme scheme = ENetworkScheme::Tcp;
    // Without the brackets of an IPv6 address.
    std::string host;
    std::uint16_t port = 0;
};

// The name begins with one of the two schemes (in any case), whether or not the rest is valid.
bool IsNetworkPortName(std::string_view name);
std::optional<ENetworkScheme> NetworkSchemeOf(std::string_view name);
// Nothing for a name without a port, with port 0 or one above 65535, an empty host, an IPv6
// address without brackets, or blanks and control characters in it.
std::optional<CNetworkPortName> ParseNetworkPortName(std::string_view name);

// The valid names of the settings' list; the others are left out.
std::vector<std::string> ConfiguredNetworkPorts(const CSettingsStore& settings);
// The port-list entry of a valid name: display name, device path and port name are the name.
std::unique_ptr<CPortDetailsEx> NetworkPortEntry(const std::string& name);
