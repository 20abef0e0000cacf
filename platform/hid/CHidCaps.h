#pragma once
// What a HID report descriptor tells about a device: its top-level usage, the byte lengths of
// its reports and its collections.

#include <cstddef>
#include <cstdint>
#include <vector>

struct CHidLinkNode {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Index of the enclosing collection's node; the top-level collection is its own parent (0).
    std::uint16_t parent = 0;
    // The collection type byte: 0 physical, 1 application, 2 logical, ...
    std::uint8_t collectionType = 0;
};

struct CHidCaps {
    // Usage of the first application collection.
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // The largest report of each kind in bytes plus one byte for the report id, which is
    // counted also when the device numbers no reports; 0 when the device has no report of
    // that kind.
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    bool usesReportIds = false;
    // Every collection in the order of the descriptor, so the top-level collection comes first.
    std::vector<CHidLinkNode> linkNodes;

    std::size_t NumberLinkCollectionNodes() const noexcept { return linkNodes.size(); }
};
