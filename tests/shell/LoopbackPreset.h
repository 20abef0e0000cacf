#pragma once
// The shell tests' terminals talk to the built-in loopback port, never to a real device, and
// their spy windows start off line.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/PortNaming.h"

#include <gtest/gtest.h>

inline void PresetLoopbackPort()
{
    CSettingsStore& settings = UserSettings();
    ASSERT_TRUE(settings.WriteString("TermView", "SymbolicLink", kLoopbackDevicePath));
    ASSERT_TRUE(settings.WriteString("TermView", "DisplayName", "Loopback"));
    ASSERT_TRUE(settings.WriteInt("SpyView", "OffLine", 1));
}
