#pragma once
// How a terminal in host-echo mode sends received bytes back: at once, after a number of
// bytes, or after a given character. The configuration dialog edits these four values.

#include <cstdint>

struct CHostEcho {
    static constexpr unsigned kDefaultCount = 100;
    static constexpr unsigned kDefaultCharacter = 13;
    static constexpr unsigned kMinCount = 1;
    static constexpr unsigned kMaxCount = 5000;
    static constexpr unsigned kMaxCharacter = 255;

    bool m_bAfterCount = false;
    bool m_bAfterCharacter = false;
    unsigned m_count = kDefaultCount;
    unsigned m_character = kDefaultCharacter;

    // The values in one word, the count and character brought into their ranges, so that a
    // reader thread takes all four at one moment.
    std::uint64_t Pack() const;
    static CHostEcho Unpack(std::uint64_t packed);

    bool operator==(const CHostEcho&) const = default;
};
