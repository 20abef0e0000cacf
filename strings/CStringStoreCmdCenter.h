#pragma once
// The command center's data: eleven entries of prefix, command, postfix and button label,
// and the history of texts typed into its drop-down box.
//
// The window and the setup dialog belong to the user interface; after a confirmed file
// dialog it calls WriteChosenFile or ReadChosenFile with the path.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "strings/CStringFileReader.h"
#include "util/CStringHistory.h"

#include <string>
#include <string_view>
#include <vector>

class CStringFileWriter;

class CStringStoreCmdCenter {
public:
    static constexpr int kDefaultCount = 11;
    static constexpr int kHistoryLimit = 30;
    // The caption of a button without a label, also in files.
    static constexpr std::string_view kEmptyLabel = "Empty";
    static constexpr std::string_view kBackupFileName = "CommandCenterSave.kos";

    explicit CStringStoreCmdCenter(int count = kDefaultCount);

    int GetCount() const { return static_cast<int>(m_entries.size()); }

    // Outside 0 to count-1 the getters give an empty text and the setters do nothing.
    std::string GetCommand(int index) const;
    std::string GetPrefix(int index) const;
    std::string GetPostfix(int index) const;
    // The label, or "Empty" for an empty one.
    std::string GetLabel(int index) const;
    void SetCommand(int index, std::string_view text);
    void SetLabel(int index, std::string_view text);
    void SetPrefix(int index, std::string_view text);
    void SetPostfix(int index, std::string_view text);

    // Prefix, then the command or, when it is empty, the history's current text, then postfix.
    std::string Compose(int index) const;

    // Empties the entries; the history and the file name stay.
    void Clear();
    // Copies the entries; the history and the file name stay.
    void Assign(const CStringStoreCmdCenter& other);

    CStringHistory& GetHistory() { return m_history; }
    const CStringHistory& GetHistory() const { return m_history; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(std::string path) { m_fileName = std::move(path); }

    // "StringFilename", S000.., L000.., P000.., X000.. and the history, all in one section.
    bool SaveToRegistry(std::string_view section, CSettingsStore& store = UserSettings()) const;
    void LoadFromRegistry(std::string_view section, const CSettingsStore& store = UserSettings());

    // The entries' block of a string file.
    void WriteToFile(CStringFileWriter& file) const;
    // False on failure, with GetFileError telling why (it names the file).
    bool WriteFile(const std::string& path);
    // Sets the entries the file names; the others stay.
    bool ReadFile(const std::string& path);
    // What follows a confirmed file dialog: the path becomes the file name, then the file is
    // written.
    bool WriteChosenFile(const std::string& path);
    // The file is read, the present entries are written to CommandCenterSave.kos beside it and
    // replaced by the file's; when the file cannot be opened, does not begin with a string
    // file's header or the backup fails, the entries stay as they were.
    bool ReadChosenFile(const std::string& path);
    const std::string& GetFileError() const { return m_fileError; }

private:
    struct CEntry {
        std::string command;
        std::string label;
        std::string prefix;
        std::string postfix;
    };

    const CEntry* EntryAt(int index) const;
    CEntry* EntryAt(int index);
    CStringFileReader::EResult ReadLines(const std::string& path);
    bool ParseFileLine(std::string_view line);

    CStringHistory m_history;
    std::vector<CEntry> m_entries;
    std::string m_fileName;
    std::string m_fileError;
};
