#pragma once
// Every test program runs with its settings in a temporary folder of its own.

#include <string>

// Points XDG_CONFIG_HOME and KOB3_MACHINE_CONFIG_DIR below a fresh temporary folder, for
// the whole run of the test program. Called by the test mains before any test runs.
void RedirectSettingsForTests();

// The folders the settings were redirected to.
std::string TestUserConfigHome();
std::string TestMachineConfigDir();
