// Writing and reading the "usb:" identity of a USB device.
#include "platform/devices/CUsbIdentity.h"

#include <charconv>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

// Converts a USB identity to its colon-separated text and back, and compares two identities apart
// from their sockets. Format cleans the serial so that it cannot contain a colon, and this is what
// lets Parse split the text at colons and insist on an exact number of fields. Kinds are
// translated both ways through one table.
constexpr std::size_t kMaxSerial = 64;
constexpr std::size_t kFieldCount = 7; // after the prefix

struct CKindName {
    EDeviceKind kind;
    std::string_view name;
};

// A new kind needs a row here: Format writes the first row's name for a kind it does not find, and
// Parse rejects a name it does not find.
constexpr CKindName kKindNames[] = {
    {EDeviceKind::SerialTty, "tty"},
    {EDeviceKind::Hidraw, "hidraw"},
    {EDeviceKind::UsbInterface, "interface"},
};

// The sizes are compared first because a string_view need not end in a zero, and a mere prefix
// must not count as equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsIdentityCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == '+';
}

// The whole text must be one number that fits T: "0403x" leaves a rest and fails, and "10000" in
// base 16 is out of range for a 16-bit id.
template <typename T>
bool ParseNumber(std::string_view text, int base, T& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty fields, so "a::b" gives three and a missing serial does not shift the fields behind
// it. The views point into the text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // Without a further colon the count is huge, and substr cuts it to the end of the text.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos)
            return fields;
        start = colon + 1;
    }
}

} // namespace

std::string IdentitySerial(std::string_view serial)
{
    std::string result;
    // Works on bytes, so a two-byte UTF-8 letter becomes "__". What lies beyond 64 bytes is
    // dropped, so serials that differ only there look equal.
    for (const char c : serial.substr(0, kMaxSerial))
        result += IsIdentityCharacter(c) ? c : '_';
    return result;
}

std::string CUsbIdentity::Format() const
{
    std::string_view kindName = kKindNames[0].name;
    for (const CKindName& entry : kKindNames)
        if (entry.kind == kind)
            kindName = entry.name;
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", vendorId, productId);
    char interface[8] = "-";
    if (interfaceNumber >= 0)
        std::snprintf(interface, sizeof interface, "%02x", interfaceNumber & 0xff);
    std::string text(kPrefix);
    text.append(kindName).append(":").append(ids).append(":").append(IdentitySerial(serial));
    text.append(":").append(portPath).append(":").append(interface).append(":");
    text.append(std::to_string(index));
    return text;
}

std::optional<CUsbIdentity> CUsbIdentity::Parse(std::string_view text)
{
    // substr shortens itself for a text smaller than the prefix, which then fails the size
    // comparison.
    if (!EqualIgnoringCase(text.substr(0, kPrefix.size()), kPrefix))
        return std::nullopt;
    const std::vector<std::string_view> fields = SplitFields(text.substr(kPrefix.size()));
    if (fields.size() != kFieldCount)
        return std::nullopt;
    CUsbIdentity identity;
    bool knownKind = false;
    for (const CKindName& entry : kKindNames)
        if (EqualIgnoringCase(entry.name, fields[0])) {
            identity.kind = entry.kind;
            knownKind = true;
        }
    // An empty port path is refused, but an empty serial is accepted, as devices without one have
    // that form.
    if (!knownKind || !ParseNumber(fields[1], 16, identity.vendorId) ||
        !ParseNumber(fields[2], 16, identity.productId) || fields[4].empty() ||
        !ParseNumber(fields[6], 10, identity.index))
        return std::nullopt;
    identity.serial = fields[3];
    identity.portPath = fields[4];
    // "-" leaves the default of -1, which Format turns back into "-".
    if (fields[5] != "-" && !ParseNumber(fields[5], 16, identity.interfaceNumber))
        return std::nullopt;
    return identity;
}

// portPath is left out of the comparison, so an identity in the same socket matches too. An empty
// serial never matches, since equal devices could not be told apart.
bool CUsbIdentity::SameDeviceElsewhere(const CUsbIdentity& other) const
{
    return !serial.empty() && kind == other.kind && vendorId == other.vendorId &&
           productId == other.productId && EqualIgnoringCase(serial, other.serial) &&
           interfaceNumber == other.interfaceNumber && index == other.index;
}
