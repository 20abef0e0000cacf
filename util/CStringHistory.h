#pragma once
// A list of recently used texts with a current entry, kept in a settings section.
//
// Entries stay in the order they were first added; using one again only makes it current.
// Filling and reading list controls belongs to the user interface, which works through
// GetSize, GetAt, GetCurrentIndex and Add.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"

#include <string>
#include <string_view>
#include <vector>

class CStringHistory {
public:
    static constexpr int kDefaultStoreLimit = 30;
    // More than any list keeps; a damaged count in the settings reads no further.
    static constexpr int kMaxLoadedEntries = 10000;

    CStringHistory() = default;
    virtual ~CStringHistory() = default;

    CStringHistory(const CStringHistory&) = default;
    CStringHistory& operator=(const CStringHistory&) = default;

    // The key of a text is its beginning up to the first of the delimiter characters. An entry
    // with the same key becomes current (it is not replaced); otherwise the text is appended.
    // Returns the current index.
    virtual int AddByKey(std::string_view text, std::string_view delimiters);
    // An equal entry becomes current; otherwise the text is appended and becomes current.
    // Empty texts are accepted. Returns the current index.
    virtual int Add(std::string_view text);

    // The first entry equal to the text becomes current; -1 when there is none.
    int Find(std::string_view text);
    // The first entry that occurs somewhere inside the text becomes current; -1 when none does.
    int FindContained(std::string_view text);
    // Removes the first entry equal to the text; the entry after it becomes current.
    void Remove(std::string_view text);
    // Ignores an index outside the list; keeps the current entry current where it survives.
    void RemoveAt(int index);
    void Clear();

    // The current entry, or an empty text when the current index is beyond the last entry.
    std::string GetCurrent() const;
    int GetCurrentIndex() const { return m_current; }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const std::string& GetAt(int index) const { return m_entries[static_cast<std::size_t>(index)]; }

    // How many of the newest entries Store keeps.
    int GetStoreLimit() const { return m_storeLimit; }
    void SetStoreLimit(int limit) { m_storeLimit = limit; }

    // Keys "files", "file000"... and "last". Load adds to the entries already held.
    void Load(std::string_view section, const CSettingsStore& store = UserSettings());
    bool Store(std::string_view section, CSettingsStore& store = UserSettings()) const;

private:
    int m_current = 0;
    int m_storeLimit = kDefaultStoreLimit;
    std::vector<std::string> m_entries;
};
