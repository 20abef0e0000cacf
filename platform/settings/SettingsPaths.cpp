// Locations of the settings files, following the XDG base-directory rules.
#include "platform/settings/SettingsPaths.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string EnvOr(const char* name, std::string fallback)
{
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, as the XDG rules ask.
    return value && *value ? std::string(value) : std::move(fallback);
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    // Last resort when neither HOME nor the password database names a folder: paths become
    // relative to the current folder.
    return ".";
}

std::mutex s_profileMutex;
std::string s_profileName{kDefaultProfileName};

} // namespace

std::string UserSettingsPath(std::string_view profileName)
{
    const std::string configHome = EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config");
    return configHome + "/" + std::string(kCompanyFolder) + "/" + std::string(profileName) + ".ini";
}

std::string MachineSettingsPath(std::string_view keyName)
{
    return EnvOr("KOB3_MACHINE_CONFIG_DIR", "/etc/xdg") + "/" + std::string(kCompanyFolder) + "/" +
           std::string(keyName) + ".ini";
}

CSettingsStore& UserSettings()
{
    // Built on the first call, with the profile selected by then; later switches go through
    // Reopen, so references handed out earlier stay usable.
    static CSettingsStore store(UserSettingsPath(UserProfileName()));
    return store;
}

void SelectUserProfile(std::string_view profileName)
{
    {
        std::lock_guard lock(s_profileMutex);
        s_profileName = profileName;
    }
    // Runs after the lock is released: a first call to UserSettings asks UserProfileName, which
    // takes the same mutex and would deadlock.
    UserSettings().Reopen(UserSettingsPath(profileName));
}

std::string UserProfileName()
{
    std::lock_guard lock(s_profileMutex);
    return s_profileName;
}
