#pragma once
// A settings file of sections and entries: the stand-in for a registry key and its sub-keys.
//
// Section names use backslashes for sub-sections ("Strings\001"). Texts are byte strings in
// ISO 8859-1, integers are 32 bits. Writing an empty text deletes the entry.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

class CSettingsStore {
public:
    enum class EWriteMode {
        // Changes are kept in memory and written by Flush(), at destruction, and by Qt's event
        // loop when one runs. Suits the per-user profile, which is written in bursts.
        Buffered,
        // Every change is written at once; a change the file cannot take is dropped and the
        // operation reports false. Suits the machine-wide store, written by hand and rarely.
        Immediate,
    };

    explicit CSettingsStore(std::string filePath, EWriteMode mode = EWriteMode::Buffered);
    ~CSettingsStore();

    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Writes what is pending and continues on another file; references to the store stay valid.
    void Reopen(std::string filePath);
    std::string FilePath() const;

    int GetInt(std::string_view section, std::string_view entry, int defaultValue) const;
    bool WriteInt(std::string_view section, std::string_view entry, int value);

    // The stored text, or defaultValue when the entry or the section is missing.
    std::string GetString(std::string_view section, std::string_view entry,
                          std::string_view defaultValue = {}) const;
    // An empty value deletes the entry.
    bool WriteString(std::string_view section, std::string_view entry, std::string_view value);
    bool WriteStringList(std::string_view section, std::string_view entry,
                         const std::vector<std::string>& values);
    std::vector<std::string> GetStringList(std::string_view section, std::string_view entry) const;

    bool DeleteEntry(std::string_view section, std::string_view entry);
    // Deletes the section with all its entries and sub-sections.
    bool DeleteSection(std::string_view section);

    // True when the section holds an entry or a sub-section.
    bool SectionExists(std::string_view section) const;
    // Appends the names of the section's direct sub-sections; nothing for a missing section.
    void ListSubSections(std::string_view section, std::vector<std::string>& names) const;
    // Appends the names of the section's own entries; nothing for a missing section.
    void ListEntries(std::string_view section, std::vector<std::string>& names) const;

    // Writes pending changes; false when the file could not be written.
    bool Flush();
    // Why the last flush or immediate write failed (an errno value); 0 after a success.
    int GetErrorNumber() const;

private:
    int WriteBlocker() const;
    bool CanWrite();
    bool Commit();
    bool Sync();

    mutable std::mutex m_mutex;
    std::string m_filePath;
    EWriteMode m_mode;
    int m_errorNumber = 0;
    std::unique_ptr<QSettings> m_settings;
};
