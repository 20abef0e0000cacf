// The texts of control characters.
#include "views/ControlChars.h"

namespace {

// Indexed by the byte value. Short names are padded on the left to three characters, which keeps
// each bracketed name five wide.
constexpr char kNames[32][4] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF",
    " VT", " FF", " CR", " SO", " SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US",
};
constexpr char kDeleteName[] = "DEL";
constexpr char kHexDigits[] = "0123456789ABCDEF";
// The control pictures: U+2400 + code for 0 to 31, U+2421 for DEL.
constexpr char16_t kPictureBase = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
// Indexed by EControlFormat; each entry must equal the number of characters WriteControlText
// writes for that format, as callers size their buffer by it.
constexpr int kWidths[kControlFormatCount] = {2, 4, 5, 1};

} // namespace

EControlFormat ControlFormatFromInt(int value)
{
    return value >= 0 && value < kControlFormatCount ? static_cast<EControlFormat>(value)
                                                     : FMT_CARET;
}

int ControlTextWidth(EControlFormat format)
{
    // Going through ControlFormatFromInt keeps the index inside the table even for a cast,
    // out-of-range format.
    return kWidths[ControlFormatFromInt(format)];
}

void WriteControlText(EControlFormat format, std::uint8_t byte, QChar* out)
{
    const bool isDelete = byte == 0x7F;
    switch (ControlFormatFromInt(format)) {
    case FMT_CARET:
        out[0] = QLatin1Char('^');
        // 0x0D + 0x40 is 0x4D, "M". DEL would land on 0xBF, outside ASCII, so it gets "<".
        out[1] = QLatin1Char(isDelete ? '<' : static_cast<char>(byte + 0x40));
        break;
    case FMT_HEX:
        out[0] = QLatin1Char('\\');
        out[1] = QLatin1Char('x');
        // High nibble first: 0x1B gives "1" and then "B".
        out[2] = QLatin1Char(kHexDigits[byte >> 4]);
        out[3] = QLatin1Char(kHexDigits[byte & 0x0F]);
        break;
    case FMT_NAME: {
        // DEL lies outside the 32-entry table; the mask keeps any other byte within it.
        const char* name = isDelete ? kDeleteName : kNames[byte & 0x1F];
        out[0] = QLatin1Char('[');
        out[1] = QLatin1Char(name[0]);
        out[2] = QLatin1Char(name[1]);
        out[3] = QLatin1Char(name[2]);
        out[4] = QLatin1Char(']');
        break;
    }
    case FMT_PICTURE:
        // 0x0D becomes U+240D; DEL's picture does not follow the base-plus-code rule. As in the
        // other formats, no terminator is written.
        out[0] = QChar(isDelete ? kDeletePicture : static_cast<char16_t>(kPictureBase + byte));
        break;
    }
}
