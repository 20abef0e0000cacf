// The number history and its settings layout.
#include "util/CUIntHistory.h"

#include "util/NumberedText.h"

#include <algorithm>

CUIntHistory::CUIntHistory(unsigned initialValue) : m_values{initialValue} {}

int CUIntHistory::Add(unsigned value)
{
    const auto found = std::find(m_values.begin(), m_values.end(), value);
    if (found != m_values.end()) {
        m_current = static_cast<int>(found - m_values.begin());
        return m_current;
    }
    m_values.push_back(value);
    m_current = GetSize() - 1;
    return m_current;
}

// The settings hold 32-bit integers; a value above INT_MAX comes back as its bit pattern.
void CUIntHistory::Load(std::string_view section, const CSettingsStore& store)
{
    const int count = std::min(store.GetInt(section, "items", 0), kMaxLoadedEntries);
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        Add(static_cast<unsigned>(store.GetInt(section, NumberedText("item%03i", i), 0)));
    Add(static_cast<unsigned>(store.GetInt(section, "current", static_cast<int>(GetCurrent()))));
}
