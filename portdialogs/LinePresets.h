#pragma once
// The six preset buttons of the port parameter dialogs: a frame format, with or without a rate.

#include "platform/serial/CDcbRecord.h"

#include <array>
#include <cstdint>
#include <optional>

struct CLinePreset {
    const char* buttonName;           // the button's object name in the dialog's layout
    std::optional<unsigned> baudRate; // none: the rate stays
    std::uint8_t dataBits;
    std::uint8_t parity;
    std::uint8_t stopBits;
};

inline constexpr std::array<CLinePreset, 6> kLinePresets{{
    {"preset7E2", std::nullopt, 7, kEvenParity, kTwoStopBits},
    {"preset8N1", std::nullopt, 8, kNoParity, kOneStopBit},
    {"preset9600_7E2", 9600, 7, kEvenParity, kTwoStopBits},
    {"preset9600_8N1", 9600, 8, kNoParity, kOneStopBit},
    {"preset38400_8N1", 38400, 8, kNoParity, kOneStopBit},
    {"preset115200_8N1", 115200, 8, kNoParity, kOneStopBit},
}};
