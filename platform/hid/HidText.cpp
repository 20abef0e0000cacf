// Text conversions for device strings.
#include "platform/hid/HidText.h"

namespace {

// Both converters reduce their input to code points and let AppendLatin1 keep those up to 0xFF and
// replace the rest. Malformed input never stops a conversion; it turns into replacement
// characters.
constexpr char kUnmappable = '?';

void AppendLatin1(std::string& out, std::uint32_t codePoint)
{
    out.push_back(codePoint <= 0xFF ? static_cast<char>(codePoint) : kUnmappable);
}

} // namespace

std::string Latin1FromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            continue;
        }
        if (lead < 0xC0 || lead >= 0xF8) {
            // A stray continuation byte or an invalid lead: one unmappable character.
            out.push_back(kUnmappable);
            continue;
        }
        // The mask strips the length bits of the lead byte. For 0xC3 0xA9, 0x3F >> 1 is 0x1F,
        // which leaves 3, and (3 << 6) | 0x29 gives 0xE9.
        std::uint32_t codePoint = lead & (0x3F >> continuation);
        for (; continuation > 0 && i < utf8.size(); --continuation, ++i) {
            const auto next = static_cast<unsigned char>(utf8[i]);
            // The byte that broke the sequence is not consumed, so the outer loop decodes it as a
            // new lead.
            if ((next & 0xC0) != 0x80)
                break;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // A count above 0 means the sequence was cut short; 0x100 is the lowest value that comes
        // out as '?'.
        AppendLatin1(out, continuation == 0 ? codePoint : 0x100);
    }
    return out;
}

std::string Latin1FromUtf16(std::span<const std::uint16_t> units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A surrogate pair is one character, and beyond ISO 8859-1 in any case.
        const bool pair = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size()
                          && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
        if (pair)
            ++i;
        // A lone surrogate needs no case of its own, being above 0xFF already.
        AppendLatin1(out, pair ? 0x10000 : units[i]);
    }
    return out;
}
