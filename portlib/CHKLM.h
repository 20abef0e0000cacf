#pragma once
// The port library's machine-wide settings: one settings file per key name, with the
// sections of one application (CHKLM) or of all of them (CHKLM_all) below a base section.
// A write the system refuses (no rights) fails and changes nothing.

#include "platform/settings/CSettingsStore.h"

#include <string>
#include <string_view>
#include <vector>

// How a save to the machine-wide settings ended.
struct CMachineSaveResult {
    bool bSaved = true;
    // Why the save failed (an errno value); 0 when it did not.
    int errorNumber = 0;
    std::string filePath;

    explicit operator bool() const { return bSaved; }
};

class CHKLM {
public:
    enum class EWrites {
        // Every write goes to the file at once.
        Immediate,
        // Writes collect in memory until Commit, which replaces the file once: a save of
        // many values is then never half done.
        Batched,
    };

    // The store of keyName (MachineSettingsPath) for the application appName.
    CHKLM(std::string keyName, std::string appName, EWrites writes = EWrites::Immediate);
    virtual ~CHKLM() = default;

    CHKLM(const CHKLM&) = delete;
    CHKLM& operator=(const CHKLM&) = delete;

    int GetInt(std::string_view section, std::string_view value, int defaultValue) const;
    std::string GetString(std::string_view section, std::string_view value) const;
    std::vector<std::string> GetStringList(std::string_view section, std::string_view value) const;
    // The names of the section's values.
    std::vector<std::string> ListValues(std::string_view section) const;

    bool WriteInt(std::string_view section, std::string_view value, int number);
    // An empty text deletes the value.
    bool WriteString(std::string_view section, std::string_view value, std::string_view text);
    bool WriteStringList(std::string_view section, std::string_view value,
                         const std::vector<std::string>& texts);
    bool DeleteValue(std::string_view section, std::string_view value);
    bool DeleteSection(std::string_view section);

    // Writes what a batched store collected; with the result of the last write otherwise.
    CMachineSaveResult Commit();

protected:
    // The section every section of this access lies below.
    virtual std::string OpenBaseKey() const;

    std::string m_keyName;

private:
    std::string OpenSection(std::string_view section) const;

    std::string m_appName;
    EWrites m_writes;
    mutable CSettingsStore m_store;
};
