// Packing the host-echo settings into one word.
#include "views/HostEchoPacking.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kAfterCountBit = 1U << 0;
constexpr std::uint64_t kAfterCharBit = 1U << 1;
// The count takes bits 8 to 23 and the character bits 32 to 47, clear of the flags in bits 0 and
// 1.
constexpr unsigned kCountShift = 8;
constexpr unsigned kCharShift = 32;
constexpr std::uint64_t kFieldMask = 0xFFFF;

} // namespace

std::uint64_t PackHostEcho(const CHostEchoSettings& settings)
{
    // Clamped before the cast, because a negative value would turn into a huge unsigned one and
    // spill over the other fields. A clamped count of 10 with only the first flag set and
    // character 0 packs to 0xA01.
    const auto count = static_cast<std::uint64_t>(
        std::clamp(settings.m_count, CHostEchoSettings::kMinCount, CHostEchoSettings::kMaxCount));
    const auto character =
        static_cast<std::uint64_t>(std::clamp(settings.m_char, 0, CHostEchoSettings::kMaxChar));
    return (settings.m_bAfterCount ? kAfterCountBit : 0) |
           (settings.m_bAfterChar ? kAfterCharBit : 0) | (count << kCountShift) |
           (character << kCharShift);
}

CHostEchoSettings UnpackHostEcho(std::uint64_t packed)
{
    // All four fields are overwritten from the word without another clamp, relying on PackHostEcho
    // for the ranges.
    CHostEchoSettings settings;
    settings.m_bAfterCount = (packed & kAfterCountBit) != 0;
    settings.m_bAfterChar = (packed & kAfterCharBit) != 0;
    settings.m_count = static_cast<int>((packed >> kCountShift) & kFieldMask);
    settings.m_char = static_cast<int>((packed >> kCharShift) & kFieldMask);
    return settings;
}
