// The numbers from the port list, the link collections from a query-only open of the device.
#include "portdialogs/HidDetails.h"

#include "platform/hid/CHidOpener.h"
#include "portlib/CHidInfo.h"
#include "portlib/CPortList.h"

#include <cstdio>

namespace {

// Four digits are the minimum, not a limit: 0x5AC gives "05AC", and a larger value keeps all its
// digits.
std::string Hex4(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

} // namespace

CHidDetails CollectHidDetails(const CPortList& portList, std::string_view name)
{
    CHidDetails details;
    details.displayName = portList.DisplayNameOf(name);
    // Stands until the device itself has answered, so a failed open or a failed query needs no
    // handling of its own.
    details.text = kHidDetailsFailed;

    CHidInfo* pInfo = nullptr;
    if (portList.GetHidInfo(name, &pInfo) && pInfo) {
        // The two groups of numbers are valid independently, so one may be shown while the other
        // stays empty.
        if (pInfo->m_bAttributesValid) {
            details.vendorId = Hex4(pInfo->m_attributes.vendorId);
            details.productId = Hex4(pInfo->m_attributes.productId);
        }
        if (pInfo->m_bCapsValid) {
            details.usagePage = Hex4(pInfo->m_caps.usagePage);
            details.usage = Hex4(pInfo->m_caps.usage);
        }
    }

    int error = 0;
    const std::unique_ptr<CHidDevice> pDevice =
        CHidOpener::Open(portList.OpenPathOf(name), EHidAccess::Query, error);
    CHidCaps caps;
    if (pDevice && pDevice->GetCaps(caps).Ok()) {
        // Cleared even when there are no link collections: an empty text then means none were
        // found, not a failure.
        details.text.clear();
        // Two values of eight digits each make a line of 36 characters, so 64 leave room to spare.
        char line[64];
        for (const CHidLinkNode& node : caps.linkNodes) {
            std::snprintf(line, sizeof line, " UsagePage=%04X, Usage=%04X\n", node.usagePage,
                          node.usage);
            details.text += line;
        }
    }
    return details;
}
