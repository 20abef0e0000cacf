#pragma once
// The port library's machine-wide settings: one settings file per key name, with the
// sections of one application (CHKLM) or of all of them (CHKLM_all) below a base section.
// A write the system refuses (no rights) fails and changes nothing.

#include "platform/settings/CSettingsStore.h"

#include <string>
#include <string_view>
#include <vector>

class CHKLM {
public:
    // The store of keyName (MachineSettingsPath) for the application appName.
    CHKLM(std::string keyName, std::string appName);
    virtual ~CHKLM() = default;

    CHKLM(const CHKLM&) = delete;
    CHKLM& operator=(const CHKLM&) = delete;

    int GetInt(std::string_view section, std::string_view value, int defaultValue) const;
    bool WriteInt(std::string_view section, std::string_view value, int number);
    // An empty text deletes the value.
    bool WriteString(std::string_view section, std::string_view value, std::string_view text);
    bool WriteStringList(std::string_view section, std::string_view value,
                         const std::vector<std::string>& texts);
    bool DeleteValue(std::string_view section, std::string_view value);
    bool DeleteSection(std::string_view section);

protected:
    // The section every section of this access lies below.
    virtual std::string OpenBaseKey() const;

    std::string m_keyName;

private:
    std::string OpenSection(std::string_view section) const;

    std::string m_appName;
    mutable CSettingsStore m_store;
};
