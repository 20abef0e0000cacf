// The recent-file list and its place in the settings.
#include "platform/framework/CRecentFileList.h"

#include "platform/settings/CSettingsStore.h"

#include <algorithm>

namespace {

// Keeps paths newest first, without duplicates and no more than m_maxSize of them. ReadList and
// WriteList both name their entries through EntryName, so a path's place in the list is also its
// place in the settings.
std::string EntryName(std::size_t index)
{
    return "File" + std::to_string(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(std::string section, std::size_t maxSize)
    : m_section(std::move(section)), m_maxSize(maxSize)
{}

void CRecentFileList::Add(std::string_view pathName)
{
    if (pathName.empty() || m_maxSize == 0)
        return;
    const std::string path(pathName);
    // Paths are compared exactly, letter case included. With a maximum of 3, adding c to a, b, c
    // gives c, a, b; adding d then gives d, c, a.
    if (const auto found = std::find(m_paths.begin(), m_paths.end(), path); found != m_paths.end())
        m_paths.erase(found);
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > m_maxSize)
        m_paths.resize(m_maxSize);
}

void CRecentFileList::Remove(std::size_t index)
{
    if (index < m_paths.size())
        m_paths.erase(m_paths.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string CRecentFileList::GetMenuText(std::size_t index) const
{
    std::string text = "&" + std::to_string(index + 1) + " ";
    // The index is not checked, so it must be below GetCount(). The path "/a&b" at index 0 becomes
    // "&1 /a&&b".
    for (const char c : m_paths[index]) {
        if (c == '&')
            text += '&'; // a literal ampersand, not a mnemonic
        text += c;
    }
    return text;
}

void CRecentFileList::ReadList(const CSettingsStore& settings)
{
    m_paths.clear();
    for (std::size_t index = 0; index < m_maxSize; ++index) {
        std::string path = settings.GetString(m_section, EntryName(index));
        // Empty entries are skipped, not kept as gaps: with only File1 and File3 set, the list
        // holds two paths.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(std::move(path));
    }
}

void CRecentFileList::WriteList(CSettingsStore& settings) const
{
    // An empty text deletes the entry, so entries beyond the list do not come back.
    for (std::size_t index = 0; index < m_maxSize; ++index)
        settings.WriteString(m_section, EntryName(index),
                             index < m_paths.size() ? m_paths[index] : std::string{});
}
