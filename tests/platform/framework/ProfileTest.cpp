// The recent-file list in the settings, and the settings queries of the application.
#include "platform/framework/CRecentFileList.h"
#include "platform/framework/CWinApp.h"
#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// Copies the list out in index order, newest first, so that one comparison checks entries, order
// and count together.
Paths Entries(const CRecentFileList& list)
{
    Paths paths;
    for (std::size_t index = 0; index < list.GetCount(); ++index)
        paths.push_back(list[index]);
    return paths;
}

// Five adds to a list of four push out the oldest, /a.kob.
TEST(RecentFileListTest, KeepsTheNewestFourWithoutDuplicates)
{
    CRecentFileList list("Recent File List", 4);
    for (const char* path : {"/a.kob", "/b.kob", "/c.kob", "/d.kob", "/e.kob"})
        list.Add(path);
    EXPECT_EQ(Entries(list), (Paths{"/e.kob", "/d.kob", "/c.kob", "/b.kob"}));
    // Adding a path already listed moves it to the front, so the count stays at four and nothing
    // drops off the end.
    list.Add("/c.kob");
    EXPECT_EQ(Entries(list), (Paths{"/c.kob", "/e.kob", "/d.kob", "/b.kob"}));
    list.Remove(1);
    EXPECT_EQ(Entries(list), (Paths{"/c.kob", "/d.kob", "/b.kob"}));
    // The ampersand before the number marks the menu mnemonic; the one inside the path is doubled
    // so that it shows as a character.
    list.Add("/R&D/x.kob");
    EXPECT_EQ(list.GetMenuText(0), "&1 /R&&D/x.kob");
}

TEST(RecentFileListTest, IsStoredAsFileEntriesAndShrinksInTheSettings)
{
    CTempDir dir;
    CSettingsStore settings(dir.File("Kob3.ini"));
    CRecentFileList list("Recent File List", 4);
    for (const char* path : {"/a.kob", "/b.kob", "/c.kob", "/d.kob"})
        list.Add(path);
    list.WriteList(settings);
    EXPECT_EQ(settings.GetString("Recent File List", "File1"), "/d.kob");
    EXPECT_EQ(settings.GetString("Recent File List", "File4"), "/a.kob");

    // Index 3 is the oldest entry, /a.kob, stored as File4. Writing three entries must also clear
    // that key, or the removed path would come back on the next read.
    list.Remove(3);
    list.WriteList(settings);
    // The second store reads the file, so the changes have to be on disk first. The default "gone"
    // then tells an absent key from a stored one.
    ASSERT_TRUE(settings.Flush());
    CSettingsStore reloaded(dir.File("Kob3.ini"));
    EXPECT_EQ(reloaded.GetString("Recent File List", "File4", "gone"), "gone");
    CRecentFileList read("Recent File List", 4);
    read.ReadList(reloaded);
    EXPECT_EQ(Entries(read), (Paths{"/d.kob", "/c.kob", "/b.kob"}));
}

TEST(WinAppProfileTest, RecentFilesAndSectionQueriesUseThePerUserSettings)
{
    // These settings outlive a single test; entries left from earlier would break the count of one
    // below.
    UserSettings().DeleteSection("Recent File List");
    UserSettings().DeleteSection("Strings");
    {
        CWinApp app;
        app.LoadStdProfileSettings(4);
        app.AddToRecentFileList("/logs/one.kob");
        app.SaveStdProfileSettings();
    }
    EXPECT_EQ(UserSettings().GetString("Recent File List", "File1"), "/logs/one.kob");

    // A second application object starts with a list of its own, so the path it shows can only
    // have come through the settings.
    CWinApp app;
    app.LoadStdProfileSettings(4);
    ASSERT_EQ(app.GetRecentFileList()->GetCount(), 1u);
    EXPECT_EQ((*app.GetRecentFileList())[0], "/logs/one.kob");

    UserSettings().WriteString("Strings\\001", "Name", "first");
    UserSettings().WriteString("Strings\\002", "Name", "second");
    EXPECT_TRUE(app.SectionExists("Strings"));
    EXPECT_FALSE(app.SectionExists("Missing"));
    // Names are appended to what the vector already holds, and a missing section adds none, hence
    // three at the end.
    std::vector<std::string> names{"kept"};
    app.ListSubSections("Strings", names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "001", "002"}));
    app.ListSubSections("Missing", names);
    EXPECT_EQ(names.size(), 3u);
}

} // namespace
