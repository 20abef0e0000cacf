// The hide list and its machine-wide copy.
#include "portlib/HidePorts.h"

#include "portlib/CHKLM_all.h"

#include <string>
#include <vector>

namespace {

constexpr std::string_view kHidePortsSection = "SpecialComPorts";
constexpr std::string_view kHidePortsValue = "HidePorts";

} // namespace

CStringHistory& HidePorts()
{
    static CStringHistory hidePorts;
    return hidePorts;
}

bool IsHiddenPort(std::string_view displayName, const CStringHistory& hidePorts)
{
    for (int i = 0; i < hidePorts.GetSize(); ++i) {
        // An empty text would hide every port; the list is not meant to hold one.
        const std::string& text = hidePorts.GetAt(i);
        if (!text.empty() && displayName.find(text) != std::string_view::npos)
            return true;
    }
    return false;
}

bool SaveHidePorts(const CStringHistory& hidePorts)
{
    CHKLM_all store;
    if (hidePorts.GetSize() == 0)
        return store.DeleteValue(kHidePortsSection, kHidePortsValue);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(hidePorts.GetSize()));
    for (int i = 0; i < hidePorts.GetSize(); ++i)
        texts.push_back(hidePorts.GetAt(i));
    return store.WriteStringList(kHidePortsSection, kHidePortsValue, texts);
}
