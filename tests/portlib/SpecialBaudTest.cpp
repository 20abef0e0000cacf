// Special baud rates: the mapping rules, the text format and the machine-wide layout.
#include "portlib/CFakeBaud2.h"
#include "portlib/CSpecialBaudTable.h"
#include "portlib/CHKLM_all.h"

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "tests/support/CTempDir.h"
#include "tests/support/TestSettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <set>
#include <fstream>

namespace {

// Checks how a special baud record maps rates and prints itself, and how a table of such records
// is saved to and loaded from the machine-wide settings. The record tests work in memory alone;
// the table tests share one settings file, under the section AllApps\SpecialComPorts. Tests that
// write there finish by saving a table with nothing worth storing, which removes the entries, so
// that the next test starts from an empty section. A new test has to keep to this, or the expected
// entry numbers and counts shift.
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
    // 9600 × 1.0850694 is 10416.67, which is cut and not rounded to 10417.
    EXPECT_EQ(crystal.MapBaud(9600), 10416u) << "the fraction is dropped";

    CFakeBaud2 pairs;
    pairs.m_bIgnore = false;
    pairs.SetFactor(2.0);
    pairs.SetPair(0, 250000, 300);
    pairs.SetPair(1, 0, 1200);
    pairs.SetPair(2, 500000, 1200);
    // The matching pair wins over the factor, which would have given 600.
    EXPECT_EQ(pairs.MapBaud(300), 250000u);
    // Pair 1 has application rate 0 and ends the search, so the 500000 of pair 2 is not reached
    // and the factor gives 1200 × 2.
    EXPECT_EQ(pairs.MapBaud(1200), 2400u) << "pairs end at the first zero application rate";
    EXPECT_EQ(pairs.MapBaud(4800), 9600u) << "no pair matches: the factor applies";

    CFakeBaud2 huge;
    huge.m_bIgnore = false;
    huge.SetFactor(1e9);
    // 9600 × 1e9 is 9.6e12, far above the largest 32-bit value of 4294967295.
    EXPECT_EQ(huge.MapBaud(9600), 0u) << "beyond 32 bits is an unusable rate, not a wrapped one";
}

TEST(FakeBaudTest, PairIndexesAndFormat)
{
    CFakeBaud2 record;
    std::uint32_t app = 1, hw = 1;
    // A record has four pairs, indexes 0 to 3; index 4 is refused for writing and for reading.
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
    // The text starts with a comma because the port name goes in front of it. After the ignore
    // flag, the factor and the 4 come the pairs, each with its application rate before its
    // hardware rate.
    EXPECT_EQ(cleared.Format(), ",0,2,4,0,0,0,0,0,0,0,0");
    CFakeBaud2 full;
    full.SetFactor(1.0850694444444444);
    full.SetPair(0, 250000, 300);
    // The ignore flag is still set here, yet the record is worth saving because its factor and a
    // pair differ from the defaults. The factor is printed with 14 significant digits.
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
        // Three ports were touched, but only two records differ from the defaults.
        EXPECT_EQ(file.GetInt(section, "NumEntries", -1), 2);
        EXPECT_EQ(file.GetString(section, "Special0"), "ttyS4,0,2,4,0,0,0,0,0,0,0,0");
        // Nobody cleared the ignore flag of this port, so it is stored as 1, with the default
        // factor 1 before the pair.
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
    // The fallback -1 comes back, so the count itself is removed and not written as 0.
    EXPECT_EQ(file.GetInt(section, "NumEntries", -1), -1);
    EXPECT_EQ(file.GetString(section, "Special0", "gone"), "gone");
    EXPECT_EQ(file.GetString(section, "Special1", "gone"), "gone");
}

TEST(SpecialBaudTableTest, SaveWithoutRightsIsSkippedAndSaysWhy)
{
    CTempDir folder;
    // The temporary stream is closed at the end of this statement, so the regular file exists
    // before its name is used as a folder.
    std::ofstream(folder.File("file")) << "x";
    // A folder below a regular file can never be made: the write is refused, even for root.
    ::setenv("KOB3_MACHINE_CONFIG_DIR", folder.File("file/etc").c_str(), 1);
    CSpecialBaudTable table;
    table.SetIgnore("ttyS4", false);
    table.SetFactor("ttyS4", 2.0);
    // Both ways of writing must report the refusal in the same form: not saved, the system's error
    // number and the path that was tried.
    for (const CHKLM::EWrites writes : {CHKLM::EWrites::Immediate, CHKLM::EWrites::Batched}) {
        CHKLM_all store(std::string(kPortLibKeyName), writes);
        const CMachineSaveResult result = table.Save(store);
        EXPECT_FALSE(result.bSaved);
        EXPECT_EQ(result.errorNumber, ENOTDIR);
        EXPECT_EQ(result.filePath, MachineSettingsPath(kPortLibKeyName));
    }
    // The variable still names the impossible folder here, so this store finds nothing and gives
    // the fallback.
    CHKLM_all store;
    EXPECT_EQ(store.GetInt("SpecialComPorts", "NumEntries", -1), -1);
    ::setenv("KOB3_MACHINE_CONFIG_DIR", TestMachineConfigDir().c_str(), 1);
}

// What a save writes, a load reads back: also a display name with commas, also where the
// C library prints numbers with a decimal comma.
TEST(SpecialBaudTableTest, LoadReadsBackWhatSaveWrote)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    // The first installed locale wins. "C" is there on every system and ends the list, but with it
    // the decimal comma is not exercised.
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"})
        if (std::setlocale(LC_ALL, locale))
            break;
    const std::string port = "Loopback   Echo, built in";
    CSpecialBaudTable saved;
    saved.SetIgnore(port, false);
    saved.SetFactor(port, 16 / 14.7456);
    saved.SetPair(port, 0, 250000, 300);
    // Both rates lie above 2147483647, so a signed 32-bit step on the way would spoil them. Pairs
    // 1 and 2 stay empty: the text keeps pair 3 all the same, although mapping would stop at pair
    // 1.
    saved.SetPair(port, 3, 3000000000u, 4000000000u);
    saved.SetFactor("ttyS1", 2.5);
    {
        CHKLM_all store(std::string(kPortLibKeyName), CHKLM::EWrites::Batched);
        EXPECT_TRUE(saved.Save(store).bSaved);
    }
    CSpecialBaudTable loaded;
    loaded.Load(CHKLM_all());
    // Put back only after the load, so that writing and reading both ran under the chosen locale.
    std::setlocale(LC_ALL, previousLocale.c_str());

    const CFakeBaud2 record = loaded.Lookup(port);
    EXPECT_FALSE(record.m_bIgnore);
    // Stored with 14 digits: the same rates come out.
    EXPECT_NEAR(record.m_factor, 16 / 14.7456, 1e-12);
    EXPECT_EQ(record.MapBaud(9600), 10416u);
    EXPECT_EQ(record.m_pairs[0].applicationRate, 250000u);
    EXPECT_EQ(record.m_pairs[0].hardwareRate, 300u);
    EXPECT_EQ(record.m_pairs[3].applicationRate, 3000000000u);
    EXPECT_EQ(record.m_pairs[3].hardwareRate, 4000000000u);
    EXPECT_EQ(loaded.Lookup("ttyS1").m_factor, 2.5);
    // Only the factor of this port was set; its ignore flag comes back with the default, true.
    EXPECT_TRUE(loaded.Lookup("ttyS1").m_bIgnore);

    // Saving an empty table removes the entries for the tests that follow.
    CSpecialBaudTable reset;
    CHKLM_all store;
    reset.Save(store);
}

TEST(SpecialBaudTableTest, HandEditedValuesAreSkipped)
{
    {
        CSettingsStore file(MachineSettingsPath(kPortLibKeyName));
        const std::string section = "AllApps\\SpecialComPorts";
        // Most entries break one rule each: too few fields, a factor that is no number, NaN,
        // negative or too large for a double, a rate of -1 or of 4294967296, which is one more
        // than 32 bits hold, an empty port name, a flag of 7. The last one is well formed but far
        // outside the run of numbers.
        const std::pair<const char*, const char*> values[] = {
            {"Special0", "ttyS1,0,2,4,0,0,0,0,0,0,0,0"},
            {"Special1", "ttyS2,0,2,4"},
            {"Special2", "ttyS3,0,abc,4,0,0,0,0,0,0,0,0"},
            {"Special3", "ttyS1,0,3,4,0,0,0,0,0,0,0,0"}, // the same port again
            {"Special4", "ttyS4,0,nan,4,0,0,0,0,0,0,0,0"},
            {"Special5", "ttyS5,0,-2,4,0,0,0,0,0,0,0,0"},
            {"Special6", "ttyS6,0,2,4,-1,300,0,0,0,0,0,0"},
            {"Special7", "ttyS7,0,2,4,4294967296,300,0,0,0,0,0,0"},
            {"Special8", ",0,2,4,0,0,0,0,0,0,0,0"},
            {"Special9", "ttyS9,7,2,4,0,0,0,0,0,0,0,0"},
            {"Special10", "ttyS10,0,1e400,4,0,0,0,0,0,0,0,0"},
            {"Special4000000", "ttyS11,0,4,4,0,0,0,0,0,0,0,0"},
        };
        for (const auto& [name, text] : values)
            file.WriteString(section, name, text);
        // The count promises two billion entries. A load that stepped through them one by one
        // would practically not end, so the stored names have to guide it.
        file.WriteInt(section, "NumEntries", 2000000000);
    }
    CSpecialBaudTable table;
    table.Load(CHKLM_all());
    // Special3 names the same port with factor 3 and must not replace the 2 from Special0.
    EXPECT_EQ(table.Lookup("ttyS1").m_factor, 2.0) << "of a port stored twice the first counts";
    EXPECT_EQ(table.Lookup("ttyS11").m_factor, 4.0) << "found beyond any count";
    for (const char* skipped :
         {"ttyS2", "ttyS3", "ttyS4", "ttyS5", "ttyS6", "ttyS7", "ttyS9", "ttyS10", ""}) {
        SCOPED_TRACE(skipped);
        EXPECT_EQ(table.Lookup(skipped).m_factor, 1.0);
        // An empty text shows that nothing of the bad entry was kept, not even its flag or its
        // pairs.
        EXPECT_EQ(table.Lookup(skipped).Format(), "");
    }

    // A save replaces every old value, whatever the count said.
    CHKLM_all store;
    // The lookups above may have added default records, but only ttyS1 and ttyS11 have something
    // to save. They are numbered anew as Special0 and Special1.
    table.Save(store);
    const std::vector<std::string> names = store.ListValues("SpecialComPorts");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"NumEntries", "Special0", "Special1"}));
    EXPECT_EQ(store.GetString("SpecialComPorts", "Special0"), "ttyS1,0,2,4,0,0,0,0,0,0,0,0");
    CSpecialBaudTable().Save(store);
}

TEST(SpecialBaudTableTest, ProcessWideTableSavesUnderAllApps)
{
    // This table lives as long as the process, so what a test leaves in it is still there for
    // later ones.
    SpecialBauds().SetIgnore("ttyProcess", false);
    SpecialBauds().SetFactor("ttyProcess", 0.5);
    double factor = 0;
    EXPECT_TRUE(SpecialBauds().GetFactor("ttyProcess", &factor));
    EXPECT_EQ(factor, 0.5);
    SaveSpecialBauds();
    CSettingsStore file = MachineStore();
    EXPECT_EQ(file.GetString("AllApps\\SpecialComPorts", "Special0"),
              "ttyProcess,0,0.5,4,0,0,0,0,0,0,0,0");
    // With factor 1 only the cleared ignore flag is left, which is not worth an entry, so the next
    // save empties the section.
    SpecialBauds().SetFactor("ttyProcess", 1.0);
    SaveSpecialBauds();
}

} // namespace
