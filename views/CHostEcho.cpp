// Packing the host-echo values into one word.
#include "views/CHostEcho.h"

#include <algorithm>

namespace {

// Bits 0 and 1 hold the flags, bits 8 to 23 the count, bits 32 to 47 the character.
constexpr std::uint64_t kAfterCountBit = 1U << 0;
constexpr std::uint64_t kAfterCharacterBit = 1U << 1;
constexpr unsigned kCountShift = 8;
constexpr unsigned kCharacterShift = 32;
constexpr std::uint64_t kFieldMask = 0xFFFF;

} // namespace

std::uint64_t CHostEcho::Pack() const
{
    const std::uint64_t count = std::clamp(m_count, kMinCount, kMaxCount);
    // Widened to 64 bits first: shifting a 32-bit unsigned by 32 is undefined.
    const std::uint64_t character = std::min(m_character, kMaxCharacter);
    // The defaults, 100 and 13 with both flags off, give 0xD00006400.
    return (m_bAfterCount ? kAfterCountBit : 0) | (m_bAfterCharacter ? kAfterCharacterBit : 0) |
           (count << kCountShift) | (character << kCharacterShift);
}

CHostEcho CHostEcho::Unpack(std::uint64_t packed)
{
    CHostEcho echo;
    echo.m_bAfterCount = (packed & kAfterCountBit) != 0;
    echo.m_bAfterCharacter = (packed & kAfterCharacterBit) != 0;
    // Not clamped again: Pack set the range, so a count of 0 returns as 1.
    echo.m_count = static_cast<unsigned>((packed >> kCountShift) & kFieldMask);
    echo.m_character = static_cast<unsigned>((packed >> kCharacterShift) & kFieldMask);
    return echo;
}
