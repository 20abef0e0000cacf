#pragma once
// The ordered set of string groups of a terminal, the identity of the current group and the
// string file last used. The set owns its groups.
//
// Normalize keeps it consistent: at least one group, every group with an identifier and a
// title, no identifier twice, a current text that is not empty. The current text may still
// name no group; then there is no current group until Select or SelectByPort finds one.
//
// The file dialogs belong to the user interface: it asks for a path and calls
// WriteChosenFile or ReadChosenFile with it.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "strings/CPortNameSource.h"
#include "strings/CStringFileReader.h"
#include "strings/CStringStore.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CStringStores {
public:
    enum class EWriteMode { AllGroups = 0, CurrentGroup = 1 };
    enum class EReadMode { Overwrite = 0, Import = 1 };

    static constexpr std::string_view kBackupFileName = "StringsSave.kos";

    CStringStores() = default;
    CStringStores(const CStringStores&) = delete;
    CStringStores& operator=(const CStringStores&) = delete;

    // Takes the group, gives it an identifier if it has none and appends it.
    void Add(std::unique_ptr<CStringStore> group);
    // A new group of 25 entries, added and normalised: new identifier, title from its position.
    CStringStore& AddNew();
    // Removes the first group with this identifier; no normalisation, the current text stays.
    void Delete(std::string_view guid);
    // Removes all groups.
    void RemoveAll();

    CStringStore* Find(std::string_view guid);
    const CStringStore* Find(std::string_view guid) const;
    // The position of the first group with this identifier; GetCount() when there is none.
    int IndexOf(std::string_view guid) const;
    int IndexOfCurrent() const { return IndexOf(m_current); }
    int GetCount() const { return static_cast<int>(m_groups.size()); }
    CStringStore& GetAt(int index) { return *m_groups[static_cast<std::size_t>(index)]; }
    const CStringStore& GetAt(int index) const
    {
        return *m_groups[static_cast<std::size_t>(index)];
    }

    // The current group, or nullptr when the current text names none.
    CStringStore* GetCurrent() { return Find(m_current); }
    const CStringStore* GetCurrent() const { return Find(m_current); }
    const std::string& GetCurrentGuid() const { return m_current; }

    // False, and nothing changes, when no group has this identifier.
    bool Select(std::string_view guid);
    // The next group, wrapping round; nothing without a current group.
    void SelectNext();
    void SelectPrevious();
    // Selects the first group whose port has the same port name as portName; with no such
    // group the current group stays.
    void SelectByPort(std::string_view portName,
                      const CPortNameSource& names = CPortNameSource::Active());

    // Texts of the current group; empty without one (or for an index outside the group).
    std::string GetCurrentTitle() const;
    std::string GetCurrentString(int index) const;
    std::string GetCurrentLabel(int index) const;
    std::string GetTitleOf(std::string_view guid) const;
    // Change the current group; nothing without one. False for an index outside the group.
    void SetCurrentTitle(std::string_view title);
    bool SetCurrentString(int index, std::string_view text);
    bool SetCurrentLabel(int index, std::string_view text);
    void SetCurrentPort(std::string_view portName);

    void Normalize();
    // Copies of the other set's groups (identifiers included) and its current text; the string
    // file name stays.
    void Assign(const CStringStores& other);
    // Appends copies of the other set's non-empty groups; a copy whose identifier is taken
    // gets a new one.
    void AppendNonEmpty(const CStringStores& other);

    const std::string& GetStringFileName() const { return m_stringFileName; }
    void SetStringFileName(std::string path) { m_stringFileName = std::move(path); }

    // Section S with "StringFilename" and "CurrentGroup", a group per section S\Strings\001...;
    // the older sections S01... are read at load and deleted at save.
    bool SaveToRegistry(std::string_view section, CSettingsStore& store = UserSettings()) const;
    void LoadFromRegistry(std::string_view section, const CSettingsStore& store = UserSettings());

    // String files. False on failure, with GetFileError telling why (it names the file).
    bool WriteFile(const std::string& path, EWriteMode mode);
    // Adds the file's groups to the set; after a failing line the groups read so far stay.
    // Call Normalize afterwards.
    bool ReadFile(const std::string& path);
    // What follows a confirmed file dialog: the path becomes the string file name, then the
    // file is written.
    bool WriteChosenFile(const std::string& path, EWriteMode mode);
    // Overwrite: the file is read, the present groups are written to StringsSave.kos beside it
    // and replaced by the file's groups; when the file cannot be opened, does not begin with a
    // string file's header or the backup fails, the set stays as it was.
    // Import: the file's groups are appended. The set is normalised either way.
    bool ReadChosenFile(const std::string& path, EReadMode mode);
    const std::string& GetFileError() const { return m_fileError; }

private:
    // What a file read keeps while it runs: the groups (owned by the set) that the file's
    // group numbers came to, the group of the last line read, which becomes current, and the
    // identifiers the set's groups carry.
    struct CFileRead {
        std::unordered_map<int, CStringStore*> groups;
        CStringStore* current = nullptr;
        std::unordered_set<std::string> guids;
    };

    CStringFileReader::EResult ReadLines(const std::string& path);
    bool ParseFileLine(std::string_view line, CFileRead& read);
    // The group of this group number of the file, added at its first line.
    CStringStore& SelectFileGroup(int fileGroup, CFileRead& read);
    void AdoptGuid(std::string_view value, CStringStore& group, CFileRead& read);

    std::vector<std::unique_ptr<CStringStore>> m_groups;
    std::string m_current;
    std::string m_stringFileName;
    std::string m_fileError;
};
