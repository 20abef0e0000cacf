#pragma once
// Texts that devices supply (product and maker names, serial numbers, interface names) as
// Kob3 shows and stores them. A device may send anything, so every such text passes here on its
// way in, from whichever source it comes: it leaves as printable ISO 8859-1 of bounded length.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Texts longer than this are cut; USB string descriptors hold at most 126 characters.
inline constexpr std::size_t kMaxDeviceTextLength = 126;

// From UTF-8, as sysfs and the uevent hold device texts. Characters above U+00FF become '?',
// and so does each piece that is no UTF-8 (overlong forms, surrogates, stray or cut
// sequences): it is never decoded. Control characters (C0, DEL, C1) and runs of blanks become
// one blank, the ends are trimmed, and the text is cut to kMaxDeviceTextLength.
std::string CleanDeviceText(std::string_view utf8);
// From UTF-16 code units, as a USB string descriptor holds them; a surrogate pair is one
// character, a lone surrogate one '?'. Otherwise as CleanDeviceText.
std::string CleanDeviceTextUtf16(std::span<const std::uint16_t> units);
