#pragma once
// Wall-clock time stamps in the user's time zone, for files that people read.

#include <cstdint>
#include <span>

// Milliseconds since 1970-01-01 UTC, now.
std::int64_t WallClockMs();

inline constexpr std::size_t kLocalTimeTextSize = 23;

// "2026-12-21 14:05:09.042" in local time into out; nothing is allocated.
void FormatLocalTime(std::int64_t wallClockMs, std::span<char, kLocalTimeTextSize> out);
