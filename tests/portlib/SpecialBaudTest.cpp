// Special baud rates: the mapping rules, the text format and the machine-wide layout.
#include "portlib/CFakeBaud2.h"
#include "portlib/CSpecialBaudTable.h"
#include "portlib/CHKLM_all.h"

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "tests/support/CTempDir.h"
#include "tests/support/TestSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(FakeBaudTest, MappingRules)
{
    CFakeBaud2 ignored;
    ignored.SetFactor(3.0);
    ignored.SetPair(0, 250000, 300);
    EXPECT_EQ(ignored.MapBaud(300), 300u) << "the ignore flag passes every rate";
    EXPECT_EQ(ignored.MapBaud(9600), 9600u);

    CFakeBaud2 crystal;
    crystal.m_bIgnore = false;
    crystal.SetFactor(1.0850694444444444);
    EXPECT_EQ(crystal.MapBaud(9600), 10416u) << "the fraction is dropped";

    CFakeBaud2 pairs;
    pairs.m_bIgnore = false;
    pairs.SetFactor(2.0);
    pairs.SetPair(0, 250000, 300);
    pairs.SetPair(1, 0, 1200);
    pairs.SetPair(2, 500000, 1200);
    EXPECT_EQ(pairs.MapBaud(300), 250000u);
    EXPECT_EQ(pairs.MapBaud(1200), 2400u) << "pairs end at the first zero application rate";
    EXPECT_EQ(pairs.MapBaud(4800), 9600u) << "no pair matches: the factor applies";

    CFakeBaud2 huge;
    huge.m_bIgnore = false;
    huge.SetFactor(1e9);
    EXPECT_EQ(huge.MapBaud(9600), 0u) << "beyond 32 bits is an unusable rate, not a wrapped one";
}

TEST(FakeBaudTest, PairIndexesAndFormat)
{
    CFakeBaud2 record;
    std::uint32_t app = 1, hw = 1;
    EXPECT_FALSE(record.SetPair(4, 1, 2));
    EXPECT_FALSE(record.GetPair(4, &app, &hw));
    EXPECT_TRUE(record.SetPair(3, 7, 8));
    EXPECT_TRUE(record.GetPair(3, &app, &hw));
    EXPECT_EQ(app, 7u);
    EXPECT_EQ(hw, 8u);

    CFakeBaud2 cleared;
    cleared.m_bIgnore = false;
    EXPECT_EQ(cleared.Format(), "") << "a cleared ignore flag alone is nothing to save";
    cleared.SetFactor(2.0);
    EXPECT_EQ(cleared.Format(), ",0,2,4,0,0,0,0,0,0,0,0");
    CFakeBaud2 full;
    full.SetFactor(1.0850694444444444);
    full.SetPair(0, 250000, 300);
    EXPECT_EQ(full.Format(), ",1,1.0850694444444,4,250000,300,0,0,0,0,0,0");
}

// Reads what a save left in the machine-wide file.
CSettingsStore MachineStore()
{
    return CSettingsStore(MachineSettingsPath(kPortLibKeyName));
}

TEST(SpecialBaudTableTest, SaveLayoutAndReset)
{
    CSpecialBaudTable table;
    table.SetIgnore("ttyS4", false);
    table.SetFactor("ttyS4", 2.0);
    table.SetPair("ttyUSB0", 0, 250000, 300);
    table.GetIgnore("ttyACM9"); // a lookup adds a default record, which is not saved
    CHKLM_all store;
    table.Save(store);
    {
        CSettingsStore file = MachineStore();
        const std::string section = "AllApps\\SpecialComPorts";
        EXPECT_EQ(file.GetInt(section, "NumEntries", -1), 2);
        EXPECT_EQ(file.GetString(section, "Special0"), "ttyS4,0,2,4,0,0,0,0,0,0,0,0");
        EXPECT_EQ(file.GetString(section, "Special1"), "ttyUSB0,1,1,4,250000,300,0,0,0,0,0,0");
    }

    // The dialog's "Default" for every port, then a save: nothing stays behind.
    for (const char* port : {"ttyS4", "ttyUSB0"}) {
        table.SetIgnore(port, true);
        table.SetFactor(port, 1.0);
        table.SetPair(port, 0, 0, 0);
    }
    table.Save(store);
    CSettingsStore file = MachineStore();
    const std::string section = "AllApps\\SpecialComPorts";
    EXPECT_EQ(file.GetInt(section, "NumEntries", -1), -1);
    EXPECT_EQ(file.GetString(section, "Special0", "gone"), "gone");
    EXPECT_EQ(file.GetString(section, "Special1", "gone"), "gone");
}

TEST(SpecialBaudTableTest, SaveWithoutRightsIsSkipped)
{
    CTempDir folder;
    std::ofstream(folder.File("file")) << "x";
    // A folder below a regular file can never be made: the write is refused, even for root.
    ::setenv("KOB3_MACHINE_CONFIG_DIR", folder.File("file/etc").c_str(), 1);
    CSpecialBaudTable table;
    table.SetIgnore("ttyS4", false);
    table.SetFactor("ttyS4", 2.0);
    {
        CHKLM_all store;
        table.Save(store);
        EXPECT_EQ(store.GetInt("SpecialComPorts", "NumEntries", -1), -1);
        EXPECT_FALSE(store.WriteInt("SpecialComPorts", "NumEntries", 1));
    }
    ::setenv("KOB3_MACHINE_CONFIG_DIR", TestMachineConfigDir().c_str(), 1);
}

TEST(SpecialBaudTableTest, ProcessWideTableSavesUnderAllApps)
{
    SpecialBauds().SetIgnore("ttyProcess", false);
    SpecialBauds().SetFactor("ttyProcess", 0.5);
    double factor = 0;
    EXPECT_TRUE(SpecialBauds().GetFactor("ttyProcess", &factor));
    EXPECT_EQ(factor, 0.5);
    SaveSpecialBauds();
    CSettingsStore file = MachineStore();
    EXPECT_EQ(file.GetString("AllApps\\SpecialComPorts", "Special0"),
              "ttyProcess,0,0.5,4,0,0,0,0,0,0,0,0");
    SpecialBauds().SetFactor("ttyProcess", 1.0);
    SaveSpecialBauds();
}

} // namespace
