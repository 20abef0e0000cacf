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
    // The initializer of this static runs once, on the first call, after hidePorts is constructed.
    // It must use the local list: calling HidePorts() from inside it would re-enter the
    // initialization.
    static const bool loaded = [] {
        const CHKLM_all store;
        LoadHidePorts(hidePorts, store);
        return true;
    }();
    static_cast<void>(loaded);
    return hidePorts;
}

bool IsUsableHideText(std::string_view text)
{
    return text.find_first_not_of(" \t") != std::string_view::npos;
}

bool IsHiddenPort(std::string_view displayName, const CStringHistory& hidePorts)
{
    for (int i = 0; i < hidePorts.GetSize(); ++i) {
        const std::string& text = hidePorts.GetAt(i);
        // The check is repeated here because a list may hold texts that did not come through
        // LoadHidePorts, and an empty text is found in every name. The search heeds case: "com1"
        // does not hide "COM1".
        if (IsUsableHideText(text) && displayName.find(text) != std::string_view::npos)
            return true;
    }
    return false;
}

void LoadHidePorts(CStringHistory& hidePorts, const CHKLM& store)
{
    for (const std::string& text : store.GetStringList(kHidePortsSection, kHidePortsValue))
        if (IsUsableHideText(text))
            hidePorts.Add(text);
}

CMachineSaveResult SaveHidePorts(const CStringHistory& hidePorts)
{
    CHKLM_all store;
    if (hidePorts.GetSize() == 0) {
        store.DeleteValue(kHidePortsSection, kHidePortsValue);
        return store.Commit();
    }
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(hidePorts.GetSize()));
    // Texts are stored unfiltered; blank ones are dropped when LoadHidePorts reads them.
    for (int i = 0; i < hidePorts.GetSize(); ++i)
        texts.push_back(hidePorts.GetAt(i));
    store.WriteStringList(kHidePortsSection, kHidePortsValue, texts);
    return store.Commit();
}
