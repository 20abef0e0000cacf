#pragma once
// Report descriptors for the HID port tests: one application collection with the given usage
// and 8-bit reports of the given lengths (report id byte included, no report ids).

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> MakeHidDescriptor(std::uint16_t usagePage, std::uint16_t usage,
                                                   unsigned inputLength, unsigned outputLength,
                                                   unsigned featureLength = 0,
                                                   bool posCollection = false)
{
    const auto lo = [](unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); };
    const auto hi = [](unsigned value) { return static_cast<std::uint8_t>(value >> 8); };
    std::vector<std::uint8_t> d = {0x06, lo(usagePage), hi(usagePage), 0x0A, lo(usage), hi(usage),
                                   0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    if (posCollection)
        d.insert(d.end(), {0x06, 0x66, 0xFF, 0x09, 0x01, 0xA1, 0x02});
    const auto field = [&](std::uint8_t mainItem, unsigned length) {
        if (length < 2)
            return;
        d.insert(d.end(), {0x96, lo(length - 1), hi(length - 1), 0x09, 0x01, mainItem, 0x02});
    };
    field(0x81, inputLength);
    field(0x91, outputLength);
    field(0xB1, featureLength);
    if (posCollection)
        d.push_back(0xC0);
    d.push_back(0xC0);
    return d;
}
