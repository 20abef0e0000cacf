// One pass over the text: plain bytes are copied, each escape yields one byte.
#include "util/EscapeTranslation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kBackslash = '\\';
constexpr std::size_t kShortStretch = 16;

bool IsOctalDigit(unsigned char c)
{
    return c >= '0' && c <= '7';
}

int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte for the escape whose backslash is at text[b], and how many characters it takes.
// A numeric escape is always four characters wide, whatever number of digits it has, and is
// only read when all four lie inside the text.
unsigned char TranslateOne(const unsigned char* text, std::size_t end, std::size_t b,
                           std::size_t& width)
{
    width = 2;
    if (b + 1 >= end)
        return kBackslash;
    const unsigned char c = text[b + 1];
    switch (c) {
    case 'a': return 0x07;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    case '\\': return kBackslash;
    default: break;
    }
    const bool roomForNumber = b + 3 < end;
    if (roomForNumber && IsOctalDigit(c)) {
        unsigned value = 0;
        for (std::size_t i = b + 1; i <= b + 3 && IsOctalDigit(text[i]); ++i)
            value = value * 8 + (text[i] - '0');
        width = 4;
        return static_cast<unsigned char>(value);
    }
    if (roomForNumber && c == 'x' && HexDigitValue(text[b + 2]) >= 0) {
        unsigned value = HexDigitValue(text[b + 2]);
        if (const int low = HexDigitValue(text[b + 3]); low >= 0)
            value = value * 16 + low;
        width = 4;
        return static_cast<unsigned char>(value);
    }
    // Unknown escapes, and numeric ones cut short by the end of the text, keep only the
    // backslash.
    return kBackslash;
}

} // namespace

bool TranslateEscapes(const unsigned char* source, std::size_t length, unsigned char* output,
                      std::size_t& count)
{
    if (count < length) {
        count = length;
        return false;
    }
    const void* zero = length > 0 ? std::memchr(source, 0, length) : nullptr;
    const std::size_t end = zero ? static_cast<const unsigned char*>(zero) - source : length;

    std::size_t produced = 0;
    std::size_t position = 0;
    while (position < end) {
        // Escapes often come close together: plain bytes are copied one by one for a short
        // stretch, and only a longer one is left to memchr and memcpy.
        const std::size_t shortEnd = std::min(end, position + kShortStretch);
        while (position < shortEnd && source[position] != kBackslash)
            output[produced++] = source[position++];
        if (position == shortEnd && position < end) {
            const void* found = std::memchr(source + position, kBackslash, end - position);
            const std::size_t b = found ? static_cast<const unsigned char*>(found) - source : end;
            std::memcpy(output + produced, source + position, b - position);
            produced += b - position;
            position = b;
        }
        if (position == end)
            break;
        std::size_t width = 0;
        output[produced++] = TranslateOne(source, end, position, width);
        position += width;
    }
    output[produced] = 0;
    count = produced;
    return true;
}

bool TranslateEscapes(std::string_view text, unsigned char* output, std::size_t& count)
{
    return TranslateEscapes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                            output, count);
}
