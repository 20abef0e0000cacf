// The text history and its settings layout.
#include "util/CStringHistory.h"

#include "util/NumberedText.h"

#include <algorithm>

// Keeps texts in the order they were first added, with an index marking the current one, and saves
// the newest to a settings section. A successful lookup moves that index, so Find and
// FindContained change state although they return a position. Both ways of adding search first and
// append only on a miss, and Load feeds its texts through Add, so equal texts are not held twice.
// After a removal the index may lie one past the last entry, which GetCurrent answers with an
// empty text.
int CStringHistory::AddByKey(std::string_view text, std::string_view delimiters)
{
    // With the delimiters ",;" the texts "abc,1" and "abc;2" share the key "abc". A text without a
    // delimiter is its own key, because substr up to npos takes all of it.
    const std::string_view key = text.substr(0, text.find_first_of(delimiters));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::string_view entry = m_entries[i];
        if (entry.substr(0, entry.find_first_of(delimiters)) == key) {
            m_current = static_cast<int>(i);
            return m_current;
        }
    }
    m_entries.emplace_back(text);
    m_current = GetSize() - 1;
    return m_current;
}

int CStringHistory::Add(std::string_view text)
{
    // Find has already moved m_current to the match, so m_current is the index to return.
    if (Find(text) >= 0)
        return m_current;
    m_entries.emplace_back(text);
    m_current = GetSize() - 1;
    return m_current;
}

int CStringHistory::Find(std::string_view text)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), text);
    if (found == m_entries.end())
        return -1;
    m_current = static_cast<int>(found - m_entries.begin());
    return m_current;
}

int CStringHistory::FindContained(std::string_view text)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [text](const auto& entry) {
        return text.find(entry) != std::string_view::npos;
    });
    if (found == m_entries.end())
        return -1;
    m_current = static_cast<int>(found - m_entries.begin());
    return m_current;
}

void CStringHistory::Remove(std::string_view text)
{
    const int index = Find(text);
    if (index >= 0)
        RemoveAt(index);
}

void CStringHistory::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.erase(m_entries.begin() + index);
    // Keeps the index on the same entry: with entry 4 current, removing entry 1 makes it entry 3.
    // When the current entry itself goes, the index stays and so points at its successor.
    if (index < m_current)
        --m_current;
}

void CStringHistory::Clear()
{
    m_entries.clear();
    m_current = 0;
}

std::string CStringHistory::GetCurrent() const
{
    if (m_current < 0 || m_current >= GetSize())
        return {};
    return m_entries[static_cast<std::size_t>(m_current)];
}

void CStringHistory::Load(std::string_view section, const CSettingsStore& store)
{
    // Without a stored count, as many keys as the store limit are tried, and those that give no
    // text are skipped.
    const int count =
        std::clamp(store.GetInt(section, "files", m_storeLimit), 0, kMaxLoadedEntries);
    for (int i = 0; i < count; ++i) {
        const std::string text = store.GetString(section, NumberedText("file%03i", i));
        if (!text.empty())
            Add(text);
    }
    const int last = store.GetInt(section, "last", 0);
    // Set after the loop because every Add moves m_current. With three stored entries, a "last" of
    // 3 or -1 falls back to 0.
    m_current = last < 0 || last >= count ? 0 : last;
}

// With 35 entries and a limit of 30, entries 5 to 34 become file000 to file029. If entry 2 is
// current, it follows as file030, "files" is 31 and "last" is 30.
bool CStringHistory::Store(std::string_view section, CSettingsStore& store) const
{
    const int start = std::max(0, GetSize() - m_storeLimit);
    bool ok = true;
    int written = 0;
    int last = m_current;
    for (int i = start; i < GetSize(); ++i) {
        // "last" numbers the current entry among the written ones, which skip empty texts.
        if (i == m_current)
            last = written;
        const std::string& entry = m_entries[static_cast<std::size_t>(i)];
        // The write stands before "&& ok", so one failure is remembered without keeping the later
        // keys from being written.
        if (!entry.empty())
            ok = store.WriteString(section, NumberedText("file%03i", written++), entry) && ok;
    }
    if (m_current >= GetSize())
        last = m_current - start;
    else if (m_current < start && !GetCurrent().empty()) {
        // The current entry is older than the kept ones: keep it as one more.
        last = written;
        ok = store.WriteString(section, NumberedText("file%03i", written++), GetCurrent()) && ok;
    }
    ok = store.WriteInt(section, "files", written) && ok;
    return store.WriteInt(section, "last", last) && ok;
}
