#pragma once
// Where the settings files live, and the process-wide per-user store.
//
// Per user: $XDG_CONFIG_HOME/Quarn/<profile>.ini ($XDG_CONFIG_HOME defaults to ~/.config).
// Machine-wide: $KOB3_MACHINE_CONFIG_DIR/Quarn/<key>.ini ($KOB3_MACHINE_CONFIG_DIR defaults
// to /etc/xdg). The file has a folder of its own because a write needs the folder too (lock
// file, atomic replace): granting a group that folder grants it the settings, nothing more.
// Tests point both variables at a temporary folder.

#include "platform/settings/CSettingsStore.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kCompanyFolder = "Quarn";
inline constexpr std::string_view kDefaultProfileName = "Kob3";

std::string UserSettingsPath(std::string_view profileName);
std::string MachineSettingsPath(std::string_view keyName);

// The per-user store of this program, on the profile "Kob3" until SelectUserProfile.
CSettingsStore& UserSettings();
// Switches the per-user store to another profile ("Kob3_<project>").
void SelectUserProfile(std::string_view profileName);
std::string UserProfileName();
