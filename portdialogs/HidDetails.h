#pragma once
// What the HID details dialog shows about a device: the numbers the port list keeps and the
// link collections read from the device itself.

#include <string>
#include <string_view>

class CPortList;

struct CHidDetails {
    std::string displayName;
    // "%04X" each; empty when the port list has no such number for the device.
    std::string vendorId;
    std::string productId;
    std::string usagePage;
    std::string usage;
    // One line per link collection; kHidDetailsFailed when the device could not be queried.
    std::string text;
};

inline constexpr std::string_view kHidDetailsFailed = "Collecting the details failed";

CHidDetails CollectHidDetails(const CPortList& portList, std::string_view name);
