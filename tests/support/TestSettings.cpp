/*
 * Holds one temporary folder in a file-level pointer until the program ends and derives both
 * settings folders from it. RedirectSettingsForTests must run first, because the two path
 * functions dereference the pointer it sets.
 */
#include "tests/support/TestSettings.h"

#include "tests/support/CTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<CTempDir> s_settingsRoot;

} // namespace

void RedirectSettingsForTests()
{
    s_settingsRoot = std::make_unique<CTempDir>();
    std::filesystem::create_directories(TestUserConfigHome());
    std::filesystem::create_directories(TestMachineConfigDir());
    ::setenv("XDG_CONFIG_HOME", TestUserConfigHome().c_str(), 1);
    ::setenv("KOB3_MACHINE_CONFIG_DIR", TestMachineConfigDir().c_str(), 1);
}

std::string TestUserConfigHome()
{
    return s_settingsRoot->File("user");
}

std::string TestMachineConfigDir()
{
    return s_settingsRoot->File("machine");
}
