// The port list as the string groups' port-name source: what it answers while installed, and
// that the application installs the process's list for as long as it lives.
#include "shell/CPortListNameSource.h"

#include "platform/settings/CSettingsStore.h"
#include "portlib/CPortList.h"
#include "portlib/PortNaming.h"
#include "shell/CTheApp.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PortListNameSourceTest, TheStringGroupsAskTheListForPortNames)
{
    CTempDir folder;
    const CSettingsStore settings(folder.File("user.ini"));
    CFakeDeviceSource source;
    CPortList list(source, settings);
    auto entry = std::make_unique<CPortDetailsEx>();
    entry->m_portName = "ttyUSB0";
    entry->m_devicePath = "/dev/ttyUSB0";
    entry->m_description = "Test port";
    entry->m_kind = PK_COM | PK_OTHER_SERIAL;
    list.Add(std::move(entry));
    {
        CPortListNameSource names(list);
        EXPECT_EQ(CPortNameSource::Active().PortNameOf("TTYUSB0:"), "ttyUSB0");
        EXPECT_EQ(CPortNameSource::Active().PortNameOf("ttyUSB0   Test port"), "ttyUSB0");
        EXPECT_EQ(CPortNameSource::Active().PortNameOf("COM9 unknown"), "COM9");
    }
    EXPECT_EQ(CPortNameSource::Active().PortNameOf("TTYUSB0:"), "TTYUSB0:");
}

TEST(PortListNameSourceTest, TheApplicationInstallsTheProcessPortListForItsLife)
{
    // The loopback port is always listed; its device path is one of its names.
    ThePortList().Add(LoopbackPortEntry());
    {
        CTheApp app;
        EXPECT_EQ(CPortNameSource::Active().PortNameOf("KOB3:LOOPBACK"), "Loopback");
    }
    EXPECT_EQ(CPortNameSource::Active().PortNameOf("KOB3:LOOPBACK"), "KOB3:LOOPBACK");
}

} // namespace
