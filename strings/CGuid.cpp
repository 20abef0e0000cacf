// Identifier text form, parsing and random generation.
#include "strings/CGuid.h"

#include <cstdio>
#include <random>

namespace {

// Reads 1 to maxDigits hex digits at pos; false when there is none.
bool ReadHexField(std::string_view text, std::size_t& pos, int maxDigits, std::uint32_t& value)
{
    // The value starts from zero on each call and pos moves only past the digits taken, so a short
    // field counts as if padded with leading zeros: "12-" with maxDigits 4 gives 0x12 and leaves
    // pos at the hyphen.
    value = 0;
    int digits = 0;
    for (; digits < maxDigits && pos < text.size(); ++digits, ++pos) {
        const char c = text[pos];
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            break;
        // Eight digits fill the 32 bits exactly; a larger maxDigits would push the first digits
        // out at the top.
        value = value << 4 | static_cast<std::uint32_t>(nibble);
    }
    return digits > 0;
}

// Moves pos on only when the hyphen is there; the end of the text counts as a missing one.
bool ReadHyphen(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size() || text[pos] != '-')
        return false;
    ++pos;
    return true;
}

} // namespace

namespace {

// Identifiers need to be unique, not secret: a generator seeded once per thread from the
// system's entropy is enough, and far cheaper than asking the system for every identifier.
std::mt19937_64& IdentifierGenerator()
{
    // Each thread has its own generator, seeded at its first use in that thread, so no lock is
    // needed.
    thread_local std::mt19937_64 generator = [] {
        std::random_device source;
        std::seed_seq seed{source(), source(), source(), source(),
                           source(), source(), source(), source()};
        return std::mt19937_64(seed);
    }();
    return generator;
}

} // namespace

// Two 64-bit words fill the 16 bytes, then six bits are overwritten with the version and variant
// marks, which leaves 122 random bits.
CGuid CGuid::Create()
{
    std::mt19937_64& generator = IdentifierGenerator();
    std::array<std::uint8_t, 16> bytes;
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // The high half of the byte becomes 4 and the low half stays random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so 0xFF becomes 0xBF and the fourth group of the text starts
    // with 8, 9, A or B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    CGuid guid;
    // The parts are put together with the first byte highest, so the version digit leads the third
    // group. That keeps m_data3 from being zero, and a created identifier is therefore not IsNull.
    guid.m_data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                   std::uint32_t{bytes[2]} << 8 | bytes[3];
    guid.m_data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.m_data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < guid.m_data4.size(); ++i)
        guid.m_data4[i] = bytes[8 + i];
    return guid;
}

std::string CGuid::ToText() const
{
    // The text takes 36 characters and the terminating zero, so 40 bytes are enough.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(m_data1), unsigned{m_data2}, unsigned{m_data3},
                  unsigned{m_data4[0]}, unsigned{m_data4[1]}, unsigned{m_data4[2]},
                  unsigned{m_data4[3]}, unsigned{m_data4[4]}, unsigned{m_data4[5]},
                  unsigned{m_data4[6]}, unsigned{m_data4[7]});
    return text;
}

bool CGuid::Parse(std::string_view text)
{
    // The fields go into a local identifier, so that a failure halfway leaves this one untouched.
    CGuid parsed;
    std::size_t pos = 0;
    std::uint32_t field = 0;
    if (!ReadHexField(text, pos, 8, parsed.m_data1) || !ReadHyphen(text, pos))
        return false;
    if (!ReadHexField(text, pos, 4, field) || !ReadHyphen(text, pos))
        return false;
    // ReadHexField took at most four digits, so the cast loses nothing.
    parsed.m_data2 = static_cast<std::uint16_t>(field);
    if (!ReadHexField(text, pos, 4, field) || !ReadHyphen(text, pos))
        return false;
    parsed.m_data3 = static_cast<std::uint16_t>(field);
    for (std::size_t i = 0; i < parsed.m_data4.size(); ++i) {
        if (!ReadHexField(text, pos, 2, field))
            return false;
        parsed.m_data4[i] = static_cast<std::uint8_t>(field);
        // The last 16 digits are read as byte pairs, with the one hyphen after the second pair:
        // "CDEF-01" gives CD, EF, then 01.
        if (i == 1 && !ReadHyphen(text, pos))
            return false;
    }
    *this = parsed;
    return true;
}
