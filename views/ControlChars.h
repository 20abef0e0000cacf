#pragma once
// How the views show a data byte: which bytes are control characters and the text of a
// control character in each of the four control formats.

#include <QChar>

#include <cstdint>

enum EControlFormat : int {
    FMT_CARET = 0,   // "^M"
    FMT_HEX = 1,     // "\x0D"
    FMT_NAME = 2,    // "[ CR]"
    FMT_PICTURE = 3, // U+240D, one character
};

inline constexpr int kControlFormatCount = 4;

// A stored format outside the four reads as the first.
EControlFormat ControlFormatFromInt(int value);

// 0 to 31 and 127.
inline bool IsControlByte(std::uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// The number of characters a control character takes in the format.
int ControlTextWidth(EControlFormat format);

// Writes the format's text of the control byte to out, which has room for its width.
void WriteControlText(EControlFormat format, std::uint8_t byte, QChar* out);
