// The settings layout of string groups: entries, numbering, deletion, the older layout.
#include "strings/CStringStores.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// In upper case, as the groups write their identifiers. The last test stores the same one in lower
// case.
constexpr const char* kGuidA = "AAAAAAAA-0000-4000-8000-000000000001";

class StringStoresSettingsTest : public ::testing::Test {
protected:
    // The names come without the path of their parent, as "001" for Strings\Strings\001.
    Names SubSections(std::string_view section) const
    {
        Names names;
        m_store.ListSubSections(section, names);
        return names;
    }

    // A set saved and loaded again, as two terminals one after the other see it.
    void Reload(CStringStores& set)
    {
        // Emptied first, so that what the set holds afterwards comes from the store and not from
        // before the save.
        set.RemoveAll();
        set.LoadFromRegistry("Strings", m_store);
    }

    CTempDir m_dir;
    // Stays behind m_dir, whose File gives the path for the initializer.
    CSettingsStore m_store{m_dir.File("Kob3.ini")};
};

TEST_F(StringStoresSettingsTest, NoSettingsGiveOneCurrentGroup001)
{
    CStringStores set;
    set.LoadFromRegistry("Strings", m_store);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetAt(0).GetTitle(), "001");
    EXPECT_FALSE(set.GetAt(0).GetGuidText().empty());
    // Compares addresses: the current group is the element in the set, not a copy of it.
    EXPECT_EQ(set.GetCurrent(), &set.GetAt(0));
}

TEST_F(StringStoresSettingsTest, AGroupIsStoredEntryForEntry)
{
    CStringStores set;
    auto group = std::make_unique<CStringStore>();
    // A fixed identifier lets the stored texts be compared exactly.
    group->ParseGuid(kGuidA);
    group->SetTitle("Modem");
    group->SetString(2, "AT&F\\r");
    group->SetLabel(2, "reset");
    group->SetString(24, "last");
    group->SetPort("ttyUSB0");
    set.Add(std::move(group));
    // No Select follows. The lone group is current all the same, and CurrentGroup below holds its
    // identifier.
    set.Normalize();
    set.SetStringFileName("/home/u/strings.kos");
    ASSERT_TRUE(set.SaveToRegistry("Strings", m_store));

    EXPECT_EQ(m_store.GetString("Strings", "StringFilename"), "/home/u/strings.kos");
    EXPECT_EQ(m_store.GetString("Strings", "CurrentGroup"), kGuidA);
    EXPECT_EQ(SubSections("Strings\\Strings"), (Names{"001"}));
    const std::string section = "Strings\\Strings\\001";
    // The title is stored as label 0, while S000 stays unused in this layout.
    EXPECT_EQ(m_store.GetString(section, "L000"), "Modem");
    EXPECT_EQ(m_store.GetString(section, "S002"), "AT&F\\r");
    EXPECT_EQ(m_store.GetString(section, "L002"), "reset");
    EXPECT_EQ(m_store.GetString(section, "S024"), "last");
    EXPECT_EQ(m_store.GetString(section, "PortName"), "ttyUSB0");
    EXPECT_EQ(m_store.GetString(section, "PageGuid"), kGuidA);
    EXPECT_EQ(m_store.GetString(section, "S003", "none"), "none") << "empty texts have no entry";
    EXPECT_EQ(m_store.GetString(section, "S000", "none"), "none");

    // Emptying a text at the next save deletes its entry.
    set.GetAt(0).SetString(2, "");
    // The group was moved into the set, so it is reached through the set from here on.
    set.GetAt(0).SetPort("");
    set.SetStringFileName("");
    set.SaveToRegistry("Strings", m_store);
    EXPECT_EQ(m_store.GetString(section, "S002", "gone"), "gone");
    EXPECT_EQ(m_store.GetString(section, "PortName", "gone"), "gone");
    EXPECT_EQ(m_store.GetString("Strings", "StringFilename", "gone"), "gone");

    Reload(set);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetCurrentTitle(), "Modem");
    EXPECT_EQ(set.GetCurrentLabel(2), "reset");
    EXPECT_EQ(set.GetCurrentString(24), "last");
    EXPECT_EQ(set.GetCurrentGuid(), kGuidA);
}

TEST_F(StringStoresSettingsTest, EmptyGroupsAreNotStoredAndStaleSectionsGo)
{
    CStringStores set;
    for (int i = 0; i < 4; ++i)
        set.AddNew().SetString(2, "s" + std::to_string(i));
    set.GetAt(1).SetString(2, ""); // only its title "002" remains
    // The group that will not be stored is made the current one on purpose, to see what the next
    // load makes of that.
    ASSERT_TRUE(set.Select(set.GetAt(1).GetGuidText()));
    set.SaveToRegistry("Strings", m_store);
    // A section is numbered by the group's position, and a skipped group leaves a gap: positions
    // 1, 3 and 4 are stored and 002 is missing.
    EXPECT_EQ(SubSections("Strings\\Strings"), (Names{"001", "003", "004"}));

    // The current group was not stored: the first one is current then.
    Reload(set);
    EXPECT_EQ(set.GetCount(), 3);
    // The group now stands at index 1, where a fresh title would be "002".
    EXPECT_EQ(set.GetAt(1).GetTitle(), "003") << "stored titles are kept";
    EXPECT_EQ(set.GetCurrent(), &set.GetAt(0));

    // From the back to the front, so that the first deletion does not shift the index used by the
    // second.
    set.Delete(set.GetAt(2).GetGuidText());
    set.Delete(set.GetAt(1).GetGuidText());
    set.SaveToRegistry("Strings", m_store);
    EXPECT_EQ(SubSections("Strings\\Strings"), (Names{"001"}));

    set.GetAt(0).SetString(2, "");
    // With its last string gone the group counts as empty, so no section is left, and the load
    // after it starts again with a single group "001".
    set.SaveToRegistry("Strings", m_store);
    EXPECT_TRUE(SubSections("Strings\\Strings").empty());
    Reload(set);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetAt(0).GetTitle(), "001");
    EXPECT_EQ(set.GetCurrent(), &set.GetAt(0));
}

// The older layout has one top-level section per group, Strings01 and so on, and may have gaps.
// Loading takes these over as groups, and the next save writes them in the new layout and removes
// the sections read.
TEST_F(StringStoresSettingsTest, OlderSectionsAreReadOnceAndDeletedAtTheNextSave)
{
    m_store.WriteString("Strings01", "S000", "Old title"); // the title lived in S000
    m_store.WriteString("Strings01", "S002", "ATZ");
    m_store.WriteString("Strings03", "S005", "untitled");
    // Size sets how far the numbers are followed: with 12, Strings12 is read and Strings13 is not.
    m_store.WriteInt("Strings", "Size", 12);
    m_store.WriteString("Strings12", "S002", "beyond ten");
    m_store.WriteString("Strings13", "S002", "beyond size");

    CStringStores set;
    set.LoadFromRegistry("Strings", m_store);
    ASSERT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetAt(0).GetTitle(), "Old title");
    EXPECT_EQ(set.GetAt(0).GetString(0), "");
    EXPECT_EQ(set.GetAt(0).GetString(2), "ATZ");
    // Without a text in S000 the section's name serves as the title.
    EXPECT_EQ(set.GetAt(1).GetTitle(), "Strings03");
    EXPECT_EQ(set.GetAt(2).GetString(2), "beyond ten");

    set.SaveToRegistry("Strings", m_store);
    for (const char* older : {"Strings01", "Strings03", "Strings12"}) {
        SCOPED_TRACE(older);
        EXPECT_FALSE(m_store.SectionExists(older));
    }
    EXPECT_TRUE(m_store.SectionExists("Strings13")) << "never read, so left alone";
    Reload(set);
    // Old sections left in place would be added again beside the stored groups.
    EXPECT_EQ(set.GetCount(), 3) << "read once: no copies at the next start";
    EXPECT_EQ(set.GetAt(1).GetTitle(), "Strings03");
}

// Three stored groups: the second repeats the identifier of the first, and the third has one that
// cannot be parsed. The first keeps its own and the others get new ones, so that an identifier
// names one group.
TEST_F(StringStoresSettingsTest, DuplicateOrUnreadableIdentifiersAreRenewed)
{
    m_store.WriteString("Strings\\Strings\\001", "S002", "first");
    m_store.WriteString("Strings\\Strings\\001", "PageGuid", kGuidA);
    m_store.WriteString("Strings\\Strings\\002", "S002", "second");
    m_store.WriteString("Strings\\Strings\\002", "PageGuid", kGuidA);
    m_store.WriteString("Strings\\Strings\\003", "S002", "third");
    m_store.WriteString("Strings\\Strings\\003", "PageGuid", "not an identifier");
    m_store.WriteString("Strings", "CurrentGroup", "aaaaaaaa-0000-4000-8000-000000000001");

    CStringStores set;
    set.LoadFromRegistry("Strings", m_store);
    ASSERT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetAt(0).GetGuidText(), kGuidA);
    EXPECT_NE(set.GetAt(1).GetGuidText(), kGuidA);
    // An unreadable identifier must not end up as the one made of zeros.
    EXPECT_NE(set.GetAt(2).GetGuidText(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(set.GetAt(1).GetTitle(), "002") << "the section's name";
    // The comparison is case-sensitive, and loading does not fall back to the first group here.
    EXPECT_EQ(set.GetCurrent(), nullptr) << "a lower-case current text names no group";
}

} // namespace
