#pragma once
// Time limits of the caller-side reads and writes of a serial port, in milliseconds.

#include <cstdint>

inline constexpr std::uint32_t kMaxDword = 0xFFFFFFFF;

struct CCommTimeouts {
    // Longest gap between two received bytes; kMaxDword with both read totals 0 means
    // "return at once with what has arrived".
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;

    bool operator==(const CCommTimeouts&) const = default;
};
