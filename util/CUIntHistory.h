#pragma once
// A list of recently used unsigned numbers (baud rates) with a current entry.
//
// Constructed with one value, so there is always a current entry. Filling and selecting in
// list controls belongs to the user interface, which works through GetSize, GetAt and Add.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"

#include <string_view>
#include <vector>

class CUIntHistory {
public:
    static constexpr int kDefaultStoreLimit = 30;
    // More than any list keeps; a damaged count in the settings reads no further.
    static constexpr int kMaxLoadedEntries = 10000;

    explicit CUIntHistory(unsigned initialValue);

    // An equal value becomes current; otherwise the value is appended and becomes current.
    int Add(unsigned value);

    unsigned GetCurrent() const { return m_values[static_cast<std::size_t>(m_current)]; }
    int GetCurrentIndex() const { return m_current; }
    int GetSize() const { return static_cast<int>(m_values.size()); }
    unsigned GetAt(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    int GetStoreLimit() const { return m_storeLimit; }

    // Keys "items", "item000"... and "current" (a value, not an index). Without "items" the
    // list keeps what it holds.
    void Load(std::string_view section, const CSettingsStore& store = UserSettings());

private:
    int m_current = 0;
    int m_storeLimit = kDefaultStoreLimit;
    std::vector<unsigned> m_values;
};
