// String groups and the set: entries, normalisation, selection, copies.
#include "strings/CStringStores.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr const char* kGuidA = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char* kGuidB = "BBBBBBBB-0000-4000-8000-000000000002";

// The identifier is parsed only when one is given, so a group made without it keeps what a new
// CStringStore holds, and Normalize has something to fill in.
std::unique_ptr<CStringStore> MakeGroup(std::string_view title, std::string_view guid = {},
                                        std::string_view port = {})
{
    auto group = std::make_unique<CStringStore>();
    group->SetTitle(title);
    group->SetPort(port);
    if (!guid.empty())
        group->ParseGuid(guid);
    return group;
}

std::vector<std::string> Titles(const CStringStores& set)
{
    std::vector<std::string> titles;
    for (int i = 0; i < set.GetCount(); ++i)
        titles.push_back(set.GetAt(i).GetTitle());
    return titles;
}

using Texts = std::vector<std::string>;

TEST(StringStoreTest, EntriesIndexesAndTheEmptyTest)
{
    CStringStore group;
    EXPECT_EQ(group.GetCount(), 25);
    EXPECT_TRUE(group.IsEmpty());
    EXPECT_EQ(group.GetGuidText(), "00000000-0000-0000-0000-000000000000");

    group.SetTitle("title");
    group.SetPort("ttyUSB0");
    EXPECT_TRUE(group.IsEmpty()) << "title and port do not count";
    EXPECT_EQ(group.GetLabel(0), "title");

    // Entries run from 0 to 24, so -1 and 25 are the nearest indexes outside on either side. The
    // setters refuse them and the getter answers with an empty text.
    for (const int bad : {-1, 25, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(group.SetString(bad, "x"));
        EXPECT_FALSE(group.SetLabel(bad, "x"));
        EXPECT_EQ(group.GetString(bad), "");
    }
    EXPECT_TRUE(group.SetString(1, "one"));
    EXPECT_FALSE(group.IsEmpty()) << "string 1 counts";
    // String 1 is emptied again first, so that label 24 alone has to make the group count as not
    // empty.
    group.SetString(1, "");
    group.SetLabel(24, "last");
    EXPECT_FALSE(group.IsEmpty());

    // A second EnsureGuid must leave the identifier as it is, while RenewGuid must replace it.
    group.EnsureGuid();
    const std::string guid = group.GetGuidText();
    group.EnsureGuid();
    EXPECT_EQ(group.GetGuidText(), guid);
    group.RenewGuid();
    EXPECT_NE(group.GetGuidText(), guid);

    const CStringStore copy = group;
    EXPECT_EQ(copy.GetGuidText(), group.GetGuidText());
    EXPECT_EQ(copy.GetLabel(24), "last");
    EXPECT_EQ(copy.GetPort(), "ttyUSB0");
}

TEST(StringStoresTest, NormalizeMakesADefaultGroupTitlesAndUniqueIdentifiers)
{
    CStringStores set;
    set.Normalize();
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetCurrentTitle(), "001");
    EXPECT_EQ(set.GetCurrentGuid(), set.GetAt(0).GetGuidText());

    CStringStores dups;
    // The first and the third group share an identifier and lack a title. New titles come from the
    // position, so the group at index 2 becomes 003 although no group is called 002.
    dups.Add(MakeGroup("", kGuidA));
    dups.Add(MakeGroup("keep", kGuidB));
    dups.Add(MakeGroup("", kGuidA));
    dups.Normalize();
    EXPECT_EQ(Titles(dups), (Texts{"001", "keep", "003"}));
    EXPECT_EQ(dups.GetAt(0).GetGuidText(), kGuidA) << "the first keeps its identifier";
    EXPECT_NE(dups.GetAt(2).GetGuidText(), kGuidA);
    // Nothing was selected before Normalize, so it makes the first group the current one.
    EXPECT_EQ(dups.GetCurrentGuid(), kGuidA);

    CStringStore& added = dups.AddNew();
    EXPECT_EQ(added.GetTitle(), "004");
    EXPECT_FALSE(added.GetGuidText().empty());
    EXPECT_EQ(dups.GetCurrentGuid(), kGuidA) << "a set current text stays";
}

TEST(StringStoresTest, ACurrentTextThatNamesNoGroupLeavesNoCurrentGroup)
{
    CStringStores set;
    set.Add(MakeGroup("A", kGuidA));
    set.Add(MakeGroup("B", kGuidB));
    ASSERT_TRUE(set.Select(kGuidB));
    EXPECT_FALSE(set.Select("bbbbbbbb-0000-4000-8000-000000000002")) << "compared case-sensitively";
    EXPECT_EQ(set.GetCurrentGuid(), kGuidB);

    // Deleting the current group leaves its identifier behind as the current text, which now names
    // nothing.
    set.Delete(kGuidB);
    set.Normalize();
    EXPECT_EQ(set.GetCurrentGuid(), kGuidB) << "normalisation does not repair a set text";
    EXPECT_EQ(set.GetCurrent(), nullptr);
    // The group count, here 1, stands for "not found", so the result has to be compared with
    // GetCount before it is used as an index.
    EXPECT_EQ(set.IndexOfCurrent(), set.GetCount());
    EXPECT_EQ(set.GetCurrentTitle(), "");
    EXPECT_EQ(set.GetCurrentString(2), "");
    // Without a current group the setters store nothing. SetCurrentString still returns true for
    // the valid index 2, so its result tells about the index and not about a stored text; group A
    // is checked below to be untouched.
    set.SetCurrentTitle("changed");
    EXPECT_TRUE(set.SetCurrentString(2, "x"));
    set.SelectNext();
    set.SelectPrevious();
    EXPECT_EQ(set.GetCurrentGuid(), kGuidB);
    EXPECT_EQ(set.GetAt(0).GetTitle(), "A");
    EXPECT_EQ(set.GetAt(0).GetString(2), "");

    ASSERT_TRUE(set.Select(kGuidA));
    EXPECT_TRUE(set.SetCurrentString(2, "x"));
    EXPECT_FALSE(set.SetCurrentString(25, "x"));
    EXPECT_EQ(set.GetCurrentString(2), "x");
    EXPECT_EQ(set.GetTitleOf(kGuidA), "A");
    EXPECT_EQ(set.GetTitleOf(kGuidB), "");
}

TEST(StringStoresTest, NextAndPreviousWrapRound)
{
    CStringStores set;
    // These groups come without identifiers, and the selection goes by identifier, so Normalize
    // has to run before any step.
    for (const char* title : {"A", "B", "C"})
        set.Add(MakeGroup(title));
    set.Normalize();
    const auto current = [&set] { return set.GetCurrentTitle(); };
    EXPECT_EQ(current(), "A");
    set.SelectPrevious();
    EXPECT_EQ(current(), "C");
    set.SelectNext();
    EXPECT_EQ(current(), "A");
    // Two steps from A pass B and reach C without wrapping.
    set.SelectNext();
    set.SelectNext();
    EXPECT_EQ(current(), "C");
    set.SelectPrevious();
    EXPECT_EQ(current(), "B");

    // With a single group both directions wrap onto the group itself.
    CStringStores one;
    one.Normalize();
    one.SelectNext();
    one.SelectPrevious();
    EXPECT_EQ(one.GetCurrentTitle(), "001");
}

// Maps a display name and a device path to the same port name, so two texts whose first words
// differ can compare equal. Names outside the table fall back to their first word.
class CTablePortNames : public CPortNameSource {
public:
    std::string PortNameOf(std::string_view name) const override
    {
        // The map compares std::string keys only, so the view has to be copied into a string for
        // the lookup.
        const auto found = m_names.find(std::string(name));
        return found != m_names.end() ? found->second : FirstWordOf(name);
    }

    std::map<std::string, std::string> m_names{{"USB Serial (ttyUSB0)", "ttyUSB0"},
                                               {"/dev/ttyUSB0", "ttyUSB0"}};
};

TEST(StringStoresTest, SelectByPortComparesPortNames)
{
    CStringStores set;
    set.Add(MakeGroup("none"));
    set.Add(MakeGroup("acm", {}, "ttyACM0 modem"));
    set.Add(MakeGroup("usb", {}, "/dev/ttyUSB0"));
    set.Add(MakeGroup("acm again", {}, "ttyACM0"));
    set.Normalize();

    // Both sides are cut to their first word: the wanted text and "ttyACM0 modem" each give
    // ttyACM0. The groups at index 1 and 3 both match, and the lower index is taken.
    set.SelectByPort("ttyACM0\tsecond word");
    EXPECT_EQ(set.GetCurrentTitle(), "acm") << "first word, and the first group wins";
    set.SelectByPort("ttyS9");
    EXPECT_EQ(set.GetCurrentTitle(), "acm") << "no match keeps the current group";
    set.SelectByPort("");
    EXPECT_EQ(set.GetCurrentTitle(), "acm") << "groups without a port never match";
    set.SelectByPort("ttyacm0");
    EXPECT_EQ(set.GetCurrentTitle(), "acm");

    const CTablePortNames portList;
    // The table turns the wanted name and the group's "/dev/ttyUSB0" both into ttyUSB0, which
    // makes them match.
    set.SelectByPort("USB Serial (ttyUSB0)", portList);
    EXPECT_EQ(set.GetCurrentTitle(), "usb");
    set.SelectByPort("USB Serial (ttyUSB0)");
    EXPECT_EQ(set.GetCurrentTitle(), "usb") << "the default knows no such port";

    // The installed source serves calls that pass none. It is a pointer to a local object, so it
    // must be withdrawn with nullptr before portList goes out of scope.
    CPortNameSource::Install(&portList);
    // The selection is moved away from "usb" first, so that the call below has to change it.
    set.Select(set.GetAt(0).GetGuidText());
    set.SelectByPort("USB Serial (ttyUSB0)");
    CPortNameSource::Install(nullptr);
    EXPECT_EQ(set.GetCurrentTitle(), "usb") << "the installed source serves";
}

TEST(StringStoresTest, AssignAndAppendNonEmptyCopyDeeply)
{
    CStringStores source;
    source.Add(MakeGroup("A", kGuidA, "ttyUSB0"));
    // This group has a title and an identifier but no strings or labels, so Assign copies it and
    // AppendNonEmpty skips it.
    source.Add(MakeGroup("empty", kGuidB));
    source.GetAt(0).SetString(2, "AT");
    source.Normalize();
    source.Select(kGuidB);
    source.SetStringFileName("/tmp/source.kos");

    CStringStores copy;
    copy.SetStringFileName("/tmp/mine.kos");
    copy.Assign(source);
    EXPECT_EQ(Titles(copy), (Texts{"A", "empty"}));
    EXPECT_EQ(copy.GetCurrentGuid(), kGuidB);
    EXPECT_EQ(copy.GetStringFileName(), "/tmp/mine.kos");
    copy.GetAt(0).SetString(2, "changed");
    EXPECT_EQ(source.GetAt(0).GetString(2), "AT");
    copy.Assign(copy);
    EXPECT_EQ(copy.GetCount(), 2);

    // The first group of the copy now holds "changed", so finding "AT" in the appended group shows
    // that it came from the source.
    copy.AppendNonEmpty(source);
    ASSERT_EQ(Titles(copy), (Texts{"A", "empty", "A"}));
    EXPECT_EQ(copy.GetAt(0).GetGuidText(), kGuidA) << "the group already present keeps its own";
    EXPECT_NE(copy.GetAt(2).GetGuidText(), kGuidA);
    EXPECT_EQ(copy.GetAt(2).GetString(2), "AT");
    EXPECT_EQ(copy.GetAt(2).GetPort(), "ttyUSB0");

    // Two of the three groups are not empty, so appending the set to itself gives 3 + 2 = 5.
    // Groups added during the call must not be appended once more.
    copy.AppendNonEmpty(copy);
    EXPECT_EQ(copy.GetCount(), 5);
}

} // namespace
