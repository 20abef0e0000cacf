// The settings store: every operation, the deletion rules, sub-sections and a reload.
#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "tests/support/CTempDir.h"
#include "tests/support/TestSettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

class SettingsStoreTest : public ::testing::Test {
protected:
    CTempDir m_dir;
    // Built from m_dir, which must stay declared before it. The folder Quarn does not exist yet:
    // the store has to create it when it writes.
    std::string m_path = m_dir.File("Quarn/Kob3.ini");
};

TEST_F(SettingsStoreTest, TextsAndIntegersSurviveAReloadFromDisk)
{
    // The texts aim at what an INI file can damage: list commas, blanks at the ends, quotes and
    // comment signs, the @ prefix that QSettings uses for typed values, control characters, and
    // bytes that are not valid UTF-8.
    const std::string tricky[] = {
        "plain",
        "a, b, c",
        " leading and trailing ",
        "quote \" and backslash \\ and ; = [x]",
        "@Variant(not really)",
        "line\r\nbreak\ttab",
        std::string("\xe4\xf6\xfc\xff byte values", 15),
    };
    {
        // The block ends this store's life before the reload, so the second store can take the
        // values from the file alone.
        CSettingsStore store(m_path);
        EXPECT_TRUE(store.WriteInt("TermView", "Lines", 1234));
        EXPECT_TRUE(store.WriteInt("TermView", "Negative", -7));
        for (std::size_t i = 0; i < std::size(tricky); ++i)
            EXPECT_TRUE(store.WriteString("Strings\\001", "S" + std::to_string(i), tricky[i]));
        EXPECT_TRUE(store.Flush());
    }
    CSettingsStore reloaded(m_path);
    EXPECT_EQ(reloaded.GetInt("TermView", "Lines", 0), 1234);
    EXPECT_EQ(reloaded.GetInt("TermView", "Negative", 0), -7);
    for (std::size_t i = 0; i < std::size(tricky); ++i)
        EXPECT_EQ(reloaded.GetString("Strings\\001", "S" + std::to_string(i)), tricky[i]);
}

TEST_F(SettingsStoreTest, MissingEntriesGiveTheDefault)
{
    CSettingsStore store(m_path);
    store.WriteString("Settings", "Name", "text");
    EXPECT_EQ(store.GetInt("Settings", "Missing", 42), 42);
    EXPECT_EQ(store.GetInt("NoSection", "Missing", -1), -1);
    // Text that does not parse gives the caller's default, not 0.
    EXPECT_EQ(store.GetInt("Settings", "Name", 5), 5) << "a text that is no number";
    EXPECT_EQ(store.GetString("Settings", "Missing", "fallback"), "fallback");
    // Without a default a missing entry reads as empty text. That fits the rule that writing empty
    // text deletes: the store has no separate state for an empty entry.
    EXPECT_EQ(store.GetString("Settings", "Missing"), "");
    EXPECT_EQ(store.GetString("Settings", "Name", "fallback"), "text");
}

TEST_F(SettingsStoreTest, EmptyTextDeletesTheEntryAndDeleteSectionTakesSubSections)
{
    CSettingsStore store(m_path);
    store.WriteString("Strings", "CurrentGroup", "x");
    store.WriteString("Strings\\Strings\\001", "S001", "one");
    store.WriteString("Strings\\Strings\\002", "S001", "two");
    store.WriteString("Other", "Keep", "yes");

    EXPECT_TRUE(store.WriteString("Strings", "CurrentGroup", ""));
    // The default comes back, which shows that the entry is gone and not stored as empty.
    EXPECT_EQ(store.GetString("Strings", "CurrentGroup", "gone"), "gone");
    // The section has no entry of its own left; it exists through Strings\\Strings\\001 and 002
    // below it.
    EXPECT_TRUE(store.SectionExists("Strings")) << "its sub-sections still hold entries";

    EXPECT_TRUE(store.DeleteSection("Strings\\Strings\\001"));
    EXPECT_FALSE(store.SectionExists("Strings\\Strings\\001"));
    EXPECT_TRUE(store.SectionExists("Strings\\Strings\\002"));

    // Sub-sections go at any depth: 002 lies two levels down and is checked below, while the
    // section Other must stay.
    EXPECT_TRUE(store.DeleteSection("Strings"));
    EXPECT_FALSE(store.SectionExists("Strings"));
    EXPECT_FALSE(store.SectionExists("Strings\\Strings\\002"));
    EXPECT_EQ(store.GetString("Other", "Keep"), "yes");
    // Deleting what is not there counts as success, since the wanted state is already reached.
    EXPECT_TRUE(store.DeleteEntry("Other", "NotThere"));
}

TEST_F(SettingsStoreTest, ListSubSectionsAppendsDirectChildrenOnly)
{
    CSettingsStore store(m_path);
    store.WriteString("Strings\\Strings\\001", "S001", "a");
    store.WriteString("Strings\\Strings\\002", "S001", "b");
    // A grandchild: it must neither be listed itself nor make 002 appear twice.
    store.WriteString("Strings\\Strings\\002\\Deeper", "S001", "c");
    store.WriteString("Strings\\Strings", "Direct", "entry, not a section");

    // The list starts with a name in it to show that results are added after the existing content
    // instead of replacing it.
    Names names{"kept"};
    store.ListSubSections("Strings\\Strings", names);
    EXPECT_EQ(names, (Names{"kept", "001", "002"}));

    // A section without children and a section that does not exist both add nothing, and neither
    // is treated as an error.
    Names none;
    store.ListSubSections("Strings\\Strings\\001", none);
    store.ListSubSections("Missing", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(SettingsStoreTest, StringListsRoundTrip)
{
    CSettingsStore store(m_path);
    // The last item contains the list separator, so the stored form must keep it as one item:
    // three items have to come back, not four.
    const Names hidden{"AVMISDN", "COM1", "with, comma"};
    EXPECT_TRUE(store.WriteStringList("AllApps\\SpecialComPorts", "HidePorts", hidden));
    // The first store is still alive when the second one opens the file, so the list must be on
    // disk by then.
    store.Flush();
    CSettingsStore reloaded(m_path);
    EXPECT_EQ(reloaded.GetStringList("AllApps\\SpecialComPorts", "HidePorts"), hidden);
}

TEST_F(SettingsStoreTest, HandWrittenTextsWithCommasReadBackWhole)
{
    // QSettings reads an unquoted comma as a list separator.
    std::filesystem::create_directories(m_dir.File("Quarn"));
    std::ofstream(m_path) << "[Strings]\nS001=AT\nS002=AT, OK\nS003=\"AT, OK\"\n"
                             "S004=a,b , c\nS005=,\n";
    const CSettingsStore store(m_path);
    const struct {
        const char* m_entry;
        const char* m_text;
    } cases[] = {
        {"S001", "AT"}, {"S002", "AT, OK"}, {"S003", "AT, OK"}, {"S004", "a, b, c"}, {"S005", ", "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_entry);
        EXPECT_EQ(store.GetString("Strings", test.m_entry, "missing"), test.m_text);
    }
    // The same unquoted entry can still be read as a list, so the joining belongs to GetString and
    // does not alter the entry.
    EXPECT_EQ(store.GetStringList("Strings", "S002"), (Names{"AT", "OK"}));
}

TEST_F(SettingsStoreTest, StoresReportAndExplainWritesTheyCannotMake)
{
    // Tests run as root, so file modes stop nothing; a parent that is a regular file does.
    const std::string blocker = m_dir.File("not-a-folder");
    std::ofstream(blocker) << "x";
    CSettingsStore store(blocker + "/MQ_UsbLib.ini", CSettingsStore::EWriteMode::Immediate);
    EXPECT_FALSE(store.WriteInt("AllApps\\SpecialComPorts", "NumEntries", 3));
    EXPECT_FALSE(store.WriteString("AllApps\\SpecialComPorts", "Special0", "COM1,0,2,4"));
    EXPECT_EQ(store.GetErrorNumber(), ENOTDIR);
    // A refused immediate write must not linger in memory either: the default comes back, not 3.
    EXPECT_EQ(store.GetInt("AllApps\\SpecialComPorts", "NumEntries", -1), -1);

    // A buffered store takes the change and learns of the failure when it flushes.
    CSettingsStore buffered(blocker + "/Kob3.ini");
    EXPECT_TRUE(buffered.WriteInt("TermView", "Lines", 10));
    // No error yet, because nothing has touched the disk; success of a buffered write means no
    // more than that the change was taken.
    EXPECT_EQ(buffered.GetErrorNumber(), 0);
    EXPECT_FALSE(buffered.Flush());
    EXPECT_EQ(buffered.GetErrorNumber(), ENOTDIR);
    // Moving to a path that can be written also clears the error kept from the old one.
    buffered.Reopen(m_path);
    EXPECT_EQ(buffered.GetErrorNumber(), 0);

    // The folder machine does not exist beforehand, so the immediate write must create it as well.
    CSettingsStore writable(m_dir.File("machine/MQ_UsbLib.ini"),
                            CSettingsStore::EWriteMode::Immediate);
    EXPECT_TRUE(writable.WriteInt("AllApps\\SpecialComPorts", "NumEntries", 3));
    // Written at once: another store on the file sees it without a flush.
    CSettingsStore reader(m_dir.File("machine/MQ_UsbLib.ini"));
    EXPECT_EQ(reader.GetInt("AllApps\\SpecialComPorts", "NumEntries", -1), 3);
}

TEST(SettingsPathsTest, FollowTheEnvironmentAndTheSelectedProfile)
{
    EXPECT_EQ(UserSettingsPath("Kob3"), TestUserConfigHome() + "/Quarn/Kob3.ini");
    EXPECT_EQ(MachineSettingsPath("MQ_UsbLib"), TestMachineConfigDir() + "/Quarn/MQ_UsbLib.ini");
    EXPECT_EQ(UserSettings().FilePath(), UserSettingsPath("Kob3"));

    CSettingsStore& store = UserSettings();
    store.WriteString("Settings", "Where", "base");
    SelectUserProfile("Kob3_lab1");
    // Selecting a profile redirects the one store object, so references taken earlier stay valid
    // and follow the new file.
    EXPECT_EQ(&UserSettings(), &store);
    EXPECT_EQ(UserProfileName(), "Kob3_lab1");
    EXPECT_EQ(store.FilePath(), TestUserConfigHome() + "/Quarn/Kob3_lab1.ini");
    // The new profile starts without the entry; values do not carry over from the old one.
    EXPECT_EQ(store.GetString("Settings", "Where"), "");
    // Switching back reads base from the file although nobody called Flush. It also leaves the
    // default profile selected for tests that run later in this process.
    SelectUserProfile("Kob3");
    EXPECT_EQ(store.GetString("Settings", "Where"), "base") << "written on the switch";
}

} // namespace
