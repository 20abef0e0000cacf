#pragma once
// The recent-file list: the most recently opened or saved paths, newest first, kept in the
// settings as "File1", "File2", ... of one section.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CSettingsStore;

class CRecentFileList {
public:
    CRecentFileList(std::string section, std::size_t maxSize);

    // Moves the path to the front, adding it when new; the oldest entry drops out when full.
    void Add(std::string_view pathName);
    void Remove(std::size_t index);
    std::size_t GetMaxSize() const { return m_maxSize; }
    std::size_t GetCount() const { return m_paths.size(); }
    const std::string& operator[](std::size_t index) const { return m_paths[index]; }
    // The menu text of an entry: "&1 /path/name.kob".
    std::string GetMenuText(std::size_t index) const;

    void ReadList(const CSettingsStore& settings);
    void WriteList(CSettingsStore& settings) const;

private:
    std::string m_section;
    std::size_t m_maxSize;
    std::vector<std::string> m_paths;
};
