// Parsing of network port names and their port-list entries.
#include "portlib/NetworkPortName.h"

#include "platform/settings/CSettingsStore.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr unsigned kHighestPort = 65535;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

bool IsPlainHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// The plain host characters are let in for the zone behind a '%', as in "fe80::1%eth0". This
// filters characters only and does not check the form of the address.
bool IsIpv6Character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.' || c == '%' || IsPlainHostCharacter(c);
}

std::optional<std::uint16_t> ParsePort(std::string_view digits)
{
    // At most five digits keep the value at 99999 or less, so the conversion below cannot overflow
    // and its result needs no check. Leading zeros count: "00080" is port 80, "000080" is refused.
    if (digits.empty() || digits.size() > 5 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (port == 0 || port > kHighestPort)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<ENetworkScheme> NetworkSchemeOf(std::string_view name)
{
    if (StartsWithIgnoringCase(name, kTcpScheme))
        return ENetworkScheme::Tcp;
    if (StartsWithIgnoringCase(name, kRfc2217Scheme))
        return ENetworkScheme::Rfc2217;
    return std::nullopt;
}

bool IsNetworkPortName(std::string_view name)
{
    return NetworkSchemeOf(name).has_value();
}

std::optional<CNetworkPortName> ParseNetworkPortName(std::string_view name)
{
    const std::optional<ENetworkScheme> scheme = NetworkSchemeOf(name);
    if (!scheme)
        return std::nullopt;
    std::string_view rest =
        name.substr(*scheme == ENetworkScheme::Tcp ? kTcpScheme.size() : kRfc2217Scheme.size());
    CNetworkPortName parsed;
    parsed.scheme = *scheme;
    std::string_view portText;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        // In "[::1]:2217" the bracket closes at 4 and the colon must be at 5, which leaves "::1"
        // as address and "2217" as port. The length test comes first so that nothing is read past
        // the end.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        const std::string_view address = rest.substr(1, close - 1);
        // Brackets are for IPv6 addresses only: "[lab-box]:80" has no colon inside them and is
        // refused.
        if (address.find(':') == std::string_view::npos ||
            !std::ranges::all_of(address, IsIpv6Character))
            return std::nullopt;
        parsed.host = address;
        portText = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.find(':');
        // A second colon is an IPv6 address without its brackets: which part is the port?
        if (colon == std::string_view::npos || rest.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, colon);
        if (!std::ranges::all_of(host, IsPlainHostCharacter))
            return std::nullopt;
        parsed.host = host;
        portText = rest.substr(colon + 1);
    }
    // An empty host passes the character test above, since all_of holds for an empty range;
    // ":3001" is refused here.
    if (parsed.host.empty())
        return std::nullopt;
    const std::optional<std::uint16_t> port = ParsePort(portText);
    if (!port)
        return std::nullopt;
    parsed.port = *port;
    return parsed;
}

std::vector<std::string> ConfiguredNetworkPorts(const CSettingsStore& settings)
{
    std::vector<std::string> names;
    for (std::string& name : settings.GetStringList(kNetworkPortsSection, kNetworkPortsEntry))
        if (ParseNetworkPortName(name) && std::ranges::find(names, name) == names.end())
            names.push_back(std::move(name));
    return names;
}

std::unique_ptr<CPortDetailsEx> NetworkPortEntry(const std::string& name)
{
    auto entry = std::make_unique<CPortDetailsEx>();
    entry->m_displayName = name;
    entry->m_devicePath = name;
    entry->m_portName = name;
    // A tcp name ends with kind 0x400800, an rfc2217 name with 0x800.
    entry->m_kind = PK_NETWORK;
    // Raw bytes over TCP have no line parameters; a device server's serial port has.
    if (NetworkSchemeOf(name) == ENetworkScheme::Tcp)
        entry->m_kind |= PK_NO_LINE_SETTINGS;
    return entry;
}
