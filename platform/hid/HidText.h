#pragma once
// Device texts come as UTF-8 (sysfs) or UTF-16 (USB string descriptors); Kob3 holds texts in
// ISO 8859-1, with '?' for characters beyond it, so that one byte stays one character.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

std::string Latin1FromUtf8(std::string_view utf8);
// units: UTF-16 code units, as they stand in a string descriptor.
std::string Latin1FromUtf16(std::span<const std::uint16_t> units);
