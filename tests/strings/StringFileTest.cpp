// String files of string groups: the writer's bytes, the reader's matching rules, round trips,
// the backup before a read and bad input.
#include "strings/CStringStores.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sys/stat.h>

namespace {

// Writes, reads and imports files of string groups in a temporary folder and compares the sets
// that result. A typical test fills a set with the two sample groups, sends it through WriteFile
// and ReadChosenFile, and checks the groups, the current one, the error text and the files left in
// the folder. Overwriting replaces the groups and first keeps the old ones in StringsSave.kos,
// while importing adds groups and writes no backup. The failure tests check that the set or file
// from before survives.
constexpr const char* kGuidA = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char* kGuidB = "BBBBBBBB-0000-4000-8000-000000000002";

// Binary mode keeps each CR LF as it is in the file. A file that cannot be opened gives an empty
// string.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the caller reads it.
void WriteText(const std::string& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Two groups with every kind of text, the second one current.
void FillSample(CStringStores& set)
{
    // Emptied first, so the result is the same two groups whatever the set held.
    set.RemoveAll();
    auto first = std::make_unique<CStringStore>();
    first->ParseGuid(kGuidA);
    first->SetTitle("Modem");
    first->SetPort("ttyUSB0");
    // The backslash and the r are two characters of text here, not a carriage return.
    first->SetString(2, "AT&F\\r");
    first->SetLabel(2, "Reset");
    // The writer puts a tab after the equals sign and the reader skips just that one character, so
    // a blank or tab that belongs to the value has to survive.
    first->SetString(3, " leading blank");
    first->SetString(4, "\tleading tab");
    first->SetString(5, "A");
    first->SetLabel(24, "Last Label");
    set.Add(std::move(first));
    auto second = std::make_unique<CStringStore>();
    second->ParseGuid(kGuidB);
    // The equals sign in the title checks that the value begins after the first one on the line.
    second->SetTitle("Scanner = HID");
    second->SetString(24, "MiXeD Case  inner  blanks ");
    set.Add(std::move(second));
    set.Normalize();
    // Selects the second group, so a reader that simply fell back to the first would be caught.
    set.Select(kGuidB);
}

// Compares titles, ports, identifiers, all user strings and labels, and which group is current.
// The count is asserted first because the loop indexes both sets; a failure there leaves only this
// helper, and the calling test goes on.
void ExpectSameGroups(const CStringStores& actual, const CStringStores& expected)
{
    ASSERT_EQ(actual.GetCount(), expected.GetCount());
    for (int g = 0; g < expected.GetCount(); ++g) {
        SCOPED_TRACE(g);
        const CStringStore& a = actual.GetAt(g);
        const CStringStore& e = expected.GetAt(g);
        EXPECT_EQ(a.GetTitle(), e.GetTitle());
        EXPECT_EQ(a.GetPort(), e.GetPort());
        EXPECT_EQ(a.GetGuidText(), e.GetGuidText());
        for (int i = CStringStore::kFirstUserString; i <= CStringStore::kLastUserString; ++i) {
            EXPECT_EQ(a.GetString(i), e.GetString(i)) << "string " << i;
            EXPECT_EQ(a.GetLabel(i), e.GetLabel(i)) << "label " << i;
        }
    }
    EXPECT_EQ(actual.GetCurrentGuid(), expected.GetCurrentGuid());
}

class StringFileTest : public ::testing::Test {
protected:
    // Reads a file of the given lines (LF ends) into a fresh set, read-overwrite.
    bool ReadLines(CStringStores& set, std::string_view lines)
    {
        WriteText(m_path, lines);
        // Starts from an emptied and normalised set, so a test may call this again on the same set
        // without traces of the last file.
        set.RemoveAll();
        set.Normalize();
        return set.ReadChosenFile(m_path, CStringStores::EReadMode::Overwrite);
    }

    // The names in the folder: a temporary file left behind shows here.
    std::set<std::string> Names() const
    {
        // Sorted by the set, as a directory is listed in no fixed order.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Must stay above m_path, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    CTempDir m_dir;
    std::string m_path = m_dir.File("strings.kos");
};

TEST_F(StringFileTest, WriterProducesTheExactLayout)
{
    CStringStores set;
    auto group = std::make_unique<CStringStore>();
    group->ParseGuid(kGuidA);
    group->SetTitle("T");
    group->SetPort("ttyACM0");
    group->SetString(2, "AT");
    group->SetLabel(3, "L3");
    // String 1 lies outside the user strings, and the expected text below starts at 02.
    group->SetString(1, "never written");
    set.Add(std::move(group));
    set.Normalize();
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::AllGroups));

    // The tab after the equals sign is written even when the value is empty, and labels follow
    // their string line by line.
    std::string expected = ";KOB, StringVersion=3\r\n"
                           "\r\n;-----------------------------------------------------\r\n"
                           "Group01Title   =\tT\r\n"
                           "Group01Guid    =\tAAAAAAAA-0000-4000-8000-000000000001\r\n\r\n"
                           "Group01Port    =\tttyACM0\r\n\r\n"
                           "Group01String02=\tAT\r\nGroup01Label 02=\t\r\n"
                           "Group01String03=\t\r\nGroup01Label 03=\tL3\r\n";
    // Unused strings are written too, up to 24. The numbers have two digits: 4 gives 04, 10 stays
    // 10.
    for (int i = 4; i <= 24; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        expected += "Group01String" + n + "=\t\r\nGroup01Label " + n + "=\t\r\n";
    }
    expected += ";KOB end of file\r\n";
    EXPECT_EQ(ReadText(m_path), expected);
}

TEST_F(StringFileTest, ReadOverwriteRestoresTheSetAndKeepsABackup)
{
    CStringStores original;
    FillSample(original);
    ASSERT_TRUE(original.WriteFile(m_path, CStringStores::EWriteMode::AllGroups));

    CStringStores set;
    // Gives the set something to lose, so that the backup has a content that can be recognised.
    set.AddNew().SetString(2, "was here before");
    ASSERT_TRUE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Overwrite))
        << set.GetFileError();
    // The group that was there before must be gone, otherwise the counts would differ.
    ExpectSameGroups(set, original);
    EXPECT_EQ(set.GetStringFileName(), m_path);

    CStringStores backup;
    ASSERT_TRUE(
        backup.ReadChosenFile(m_dir.File("StringsSave.kos"), CStringStores::EReadMode::Overwrite));
    // One group: the backup holds the set from before the read, not the two groups just read.
    ASSERT_EQ(backup.GetCount(), 1);
    EXPECT_EQ(backup.GetAt(0).GetString(2), "was here before");
}

TEST_F(StringFileTest, ImportIntoTheSetItCameFromAddsGroupsWithNewIdentifiers)
{
    CStringStores set;
    FillSample(set);
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::AllGroups));
    // Both identifiers in the file are taken by the set itself, so the two imported groups get new
    // ones, and 2 + 2 gives 4.
    ASSERT_TRUE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Import));
    ASSERT_EQ(set.GetCount(), 4);
    EXPECT_EQ(set.GetAt(0).GetGuidText(), kGuidA);
    EXPECT_EQ(set.GetAt(1).GetGuidText(), kGuidB);
    EXPECT_EQ(set.GetAt(2).GetTitle(), "Modem");
    EXPECT_EQ(set.GetAt(2).GetString(2), "AT&F\\r");
    EXPECT_EQ(set.GetAt(3).GetTitle(), "Scanner = HID");
    EXPECT_NE(set.GetAt(2).GetGuidText(), kGuidA);
    EXPECT_NE(set.GetAt(3).GetGuidText(), kGuidB);
    // Compares addresses, so it must be that very group and not one with equal contents.
    EXPECT_EQ(set.GetCurrent(), &set.GetAt(3)) << "the group of the last line read";
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("StringsSave.kos"))) << "no backup on import";
}

TEST_F(StringFileTest, CurrentGroupAloneIsWrittenAsGroup01)
{
    CStringStores set;
    FillSample(set);
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::CurrentGroup));
    const std::string text = ReadText(m_path);
    // It is the second group of the set, but numbers in the file start at 01 whatever the
    // position.
    EXPECT_NE(text.find("Group01Title   =\tScanner = HID\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Group02"), std::string::npos);

    // Deleting the current group leaves none current, so the file consists of the header and the
    // end line only.
    set.Delete(kGuidB);
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::CurrentGroup));
    EXPECT_EQ(ReadText(m_path), ";KOB, StringVersion=3\r\n;KOB end of file\r\n");
}

TEST_F(StringFileTest, VersionOneFilesAndTheMatchingRules)
{
    CStringStores set;
    // The keys show how loose the matching is: case, blanks, a plus sign and leading zeros make no
    // difference, so "GROUP+02LABEL 003" is label 3 of group 2. Lines that start with a semicolon,
    // lack an equals sign or have an unknown key are passed over.
    ASSERT_TRUE(ReadLines(set, ";KOB, StringVersion=1\n"
                               "Group 2 Title = Test\n"
                               "Group 2 String 3 = AT&F\n"
                               "GROUP+02LABEL 003=\tupper case key\n"
                               "group 7 port =\tMy Title\n"
                               "Group07Port=  two blanks\n"
                               "Group02String04=\n"
                               "Group02String05=\t\n"
                               "Group02String06= \n"
                               "Group02String07=x\n"
                               "Group02String08=\t\t\n"
                               "Group 2 String 9 A line without equals\n"
                               "; Group02String10=\tcomment\n"
                               "Group02Something=\tunknown key\n"
                               "NotAGroup01String02=\tno\n"));
    // Positions follow the order of first appearance and not the numbers: group 2 lands at 0 and
    // group 7 at 1.
    ASSERT_EQ(set.GetCount(), 2);
    const CStringStore& two = set.GetAt(0);
    EXPECT_EQ(two.GetTitle(), "Test");
    EXPECT_EQ(two.GetString(3), "AT&F");
    EXPECT_EQ(two.GetLabel(3), "upper case key");
    EXPECT_EQ(two.GetString(4), "") << "nothing after the =";
    EXPECT_EQ(two.GetString(5), "") << "only the skipped tab";
    EXPECT_EQ(two.GetString(6), "") << "only the skipped blank";
    EXPECT_EQ(two.GetString(7), "x") << "one-character values are read";
    // Of the two tabs after the equals sign the first is skipped and the second is the value.
    EXPECT_EQ(two.GetString(8), "\t");
    EXPECT_EQ(two.GetString(10), "");
    const CStringStore& seven = set.GetAt(1);
    // The line for the port of group 7 has the word Title in its value, which is enough to make it
    // a title line.
    EXPECT_EQ(seven.GetTitle(), "My Title") << "title is searched first, value included";
    EXPECT_EQ(seven.GetPort(), " two blanks") << "only one blank is skipped";
}

TEST_F(StringFileTest, IdentifiersAreAdoptedOnlyWhenFree)
{
    CStringStores set;
    FillSample(set);
    // The set already holds two groups, so file groups 01 to 04 become positions 2 to 5.
    WriteText(m_path, std::string(";KOB, StringVersion=3\r\n") + "Group01Guid    =\t" + kGuidA +
                          "\r\n" // taken
                          + "Group02Guid    =\tCCCCCCCC-1111-4222-8333-444444444444\r\n" +
                          "Group02Title   =\tfree\r\n" + "Group03Guid    =\tgarbage\r\n" +
                          "Group03Title   =\tbad id\r\n"
                          // taken by group 2 of this very file
                          + "Group04Guid    =\tcccccccc-1111-4222-8333-444444444444\r\n" +
                          "Group03String02=\tback to group 3\r\n");
    ASSERT_TRUE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Import));
    ASSERT_EQ(set.GetCount(), 6);
    EXPECT_NE(set.GetAt(2).GetGuidText(), kGuidA);
    EXPECT_EQ(set.GetAt(3).GetGuidText(), "CCCCCCCC-1111-4222-8333-444444444444");
    EXPECT_EQ(set.GetAt(3).GetTitle(), "free") << "later lines still reach the adopted group";
    EXPECT_EQ(set.GetAt(4).GetTitle(), "bad id");
    // An identifier that cannot be parsed costs the group nothing else; it gets one of its own.
    EXPECT_FALSE(set.GetAt(4).GetGuidText().empty());
    // The text differs from that of group 02 only in case and still counts as the same identifier.
    EXPECT_NE(set.GetAt(5).GetGuidText(), set.GetAt(3).GetGuidText());
    // The number 03 keeps its meaning for the whole read, even after lines for group 04, and going
    // back to it makes that group current again.
    EXPECT_EQ(set.GetAt(4).GetString(2), "back to group 3");
    EXPECT_EQ(set.GetCurrent(), &set.GetAt(4));
}

TEST_F(StringFileTest, ChoosingTheBackupFileReadsWhatItHeld)
{
    const std::string backupPath = m_dir.File("StringsSave.kos");
    CStringStores old;
    FillSample(old);
    ASSERT_TRUE(old.WriteFile(backupPath, CStringStores::EWriteMode::AllGroups));

    CStringStores set;
    set.AddNew().SetString(2, "current work");
    // The file to be read is also the one the backup goes to. Its contents have to be taken in
    // before the backup replaces them, or the set would get its own groups back.
    ASSERT_TRUE(set.ReadChosenFile(backupPath, CStringStores::EReadMode::Overwrite));
    ExpectSameGroups(set, old);

    CStringStores check;
    ASSERT_TRUE(check.ReadFile(backupPath));
    // The file now holds the single group replaced, where it held two before.
    ASSERT_EQ(check.GetCount(), 1);
    EXPECT_EQ(check.GetAt(0).GetString(2), "current work") << "the groups replaced are kept";
}

TEST_F(StringFileTest, AWrongHeaderReadsNothingAndReplacesNothing)
{
    // A byte order mark, a blank at the end, lower case, an unsupported version, an empty line and
    // no header at all: the first line has to match exactly.
    const char* headers[] = {
        "\xEF\xBB\xBF;KOB, StringVersion=3\r\n",
        ";KOB, StringVersion=3 \r\n",
        ";kob, stringversion=3\r\n",
        ";KOB, StringVersion=2\r\n",
        "\r\n",
        "",
    };
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        // Removed in each round, so that the check for a backup speaks of this header and not of
        // an earlier one.
        std::filesystem::remove(m_dir.File("StringsSave.kos"));
        CStringStores set;
        FillSample(set);
        WriteText(m_path, std::string(header) + "Group01Title   =\tT\r\n");
        EXPECT_FALSE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Overwrite));
        EXPECT_NE(set.GetFileError().find(m_path), std::string::npos) << set.GetFileError();
        EXPECT_NE(set.GetFileError().find("not a string file"), std::string::npos);
        CStringStores sample;
        FillSample(sample);
        // Compared with a freshly filled sample, as the set itself may have been touched.
        ExpectSameGroups(set, sample);
        EXPECT_FALSE(std::filesystem::exists(m_dir.File("StringsSave.kos"))) << "no backup";

        // Importing it adds nothing and is no failure.
        EXPECT_TRUE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Import));
        // The refused overwrite just above left an error text, which the import has to clear.
        EXPECT_EQ(set.GetFileError(), "");
        ExpectSameGroups(set, sample);
    }
}

TEST_F(StringFileTest, ANumberOutsideTheGroupStopsTheReadAndKeepsWhatWasRead)
{
    // Strings and labels go up to 24, so 25 is one too far; the minus sign is read as part of the
    // number, which makes -1 too low.
    for (const char* badLine : {"Group02String25=\tx", "Group02Label -1=\tx"}) {
        SCOPED_TRACE(badLine);
        CStringStores set;
        EXPECT_FALSE(ReadLines(set, std::string(";KOB, StringVersion=3\n"
                                                "Group01String02=\tkept\n"
                                                "Group02String03=\tkept too\n") +
                                        badLine + "\nGroup03Title   =\tnever\n"));
        EXPECT_EQ(set.GetFileError(), "Failed to open document.");
        // Two groups and not three: the line for group 03 comes after the bad one and is never
        // reached.
        ASSERT_EQ(set.GetCount(), 2);
        EXPECT_EQ(set.GetAt(0).GetString(2), "kept");
        EXPECT_EQ(set.GetAt(1).GetString(3), "kept too");
        // Group 02 had no title line, so it is given its number in three digits.
        EXPECT_EQ(set.GetAt(1).GetTitle(), "002") << "normalisation still ran";
    }
}

TEST_F(StringFileTest, LongLinesMissingEndLineAndGarbage)
{
    CStringStores set;
    // A value of 100 KB is read whole, while one of 3 MB below is refused, so the limit on a line
    // lies between the two.
    const std::string longValue(100 * 1024, 'x');
    EXPECT_TRUE(ReadLines(set, ";KOB, StringVersion=3\nGroup01String02=\t" + longValue))
        << "no line end and no end line";
    EXPECT_EQ(set.GetAt(0).GetString(2), longValue);

    const std::string tooLong(3 * 1024 * 1024, 'y');
    EXPECT_FALSE(ReadLines(set, ";KOB, StringVersion=3\nGroup01Title =\tkept\nGroup01String02=\t" +
                                    tooLong + "\n"));
    EXPECT_NE(set.GetFileError().find(m_path), std::string::npos) << set.GetFileError();
    // The line before the one that was too long is kept, and nothing of the long value is stored,
    // not even its beginning.
    EXPECT_EQ(set.GetCurrentTitle(), "kept");
    EXPECT_EQ(set.GetCurrentString(2), "");

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::string garbage = ";KOB, StringVersion=3\r\n";
    for (int i = 0; i < 200000; ++i)
        garbage += static_cast<char>(random());
    garbage += "\nGroup1String2=\tafter the garbage\n";
    WriteText(m_path, garbage);
    // The result is not checked, since random lines may or may not hold a bad number. What counts
    // is that the read comes back and leaves at least one group.
    set.ReadChosenFile(m_path, CStringStores::EReadMode::Overwrite);
    EXPECT_GE(set.GetCount(), 1);
}

TEST_F(StringFileTest, FileErrorsNameTheFile)
{
    CStringStores set;
    FillSample(set);
    const std::string missing = m_dir.File("missing.kos");
    EXPECT_FALSE(set.ReadFile(missing));
    EXPECT_NE(set.GetFileError().find(missing), std::string::npos) << set.GetFileError();
    // Tried both ways, because this call could also replace groups and write a backup, which a
    // missing file must not cause.
    EXPECT_FALSE(set.ReadChosenFile(missing, CStringStores::EReadMode::Overwrite));
    EXPECT_EQ(set.GetCount(), 2) << "a file that cannot be opened replaces nothing";
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("StringsSave.kos")));

    // A path below a regular file cannot be created, also for root.
    WriteText(m_dir.File("plain"), "x");
    const std::string unwritable = m_dir.File("plain/strings.kos");
    EXPECT_FALSE(set.WriteChosenFile(unwritable, CStringStores::EWriteMode::AllGroups));
    EXPECT_NE(set.GetFileError().find(unwritable), std::string::npos) << set.GetFileError();

    // The backup cannot be written: the set stays as it was.
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::AllGroups));
    // A folder with the backup's name stands in its way, so the backup cannot be written whatever
    // the rights of the user.
    std::filesystem::create_directory(m_dir.File("StringsSave.kos"));
    set.AddNew().SetString(2, "unsaved");
    EXPECT_FALSE(set.ReadChosenFile(m_path, CStringStores::EReadMode::Overwrite));
    EXPECT_NE(set.GetFileError().find("StringsSave.kos"), std::string::npos) << set.GetFileError();
    // The two sample groups and the unsaved one: replacing them without a backup would have lost
    // that work.
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetAt(2).GetString(2), "unsaved");
}

// The kernel refuses to read this process's memory at address 0, though the file counts as a
// regular one.
TEST_F(StringFileTest, AFailedReadStopsTheReadAndSaysWhy)
{
    CStringStores set;
    EXPECT_FALSE(set.ReadFile("/proc/self/mem"));
    // The message names the file on its first line and gives the system's reason on the second.
    EXPECT_EQ(set.GetFileError(), std::string("An error occurred while reading /proc/self/mem.\n") +
                                      std::strerror(EIO));
}

// A disk that is full after 4 KB, made by a file size limit: the write fails and says so, and
// the file written before is still whole, with no temporary file beside it.
TEST_F(StringFileTest, AFailedWriteKeepsThePreviousFile)
{
    CStringStores set;
    FillSample(set);
    ASSERT_TRUE(set.WriteFile(m_path, CStringStores::EWriteMode::AllGroups));
    // Kept while the disk still has room, to be compared with the file after the failed write.
    const std::string previous = ReadText(m_path);

    // Twenty values of 200 characters make 4000 bytes, and titles, identifiers and keys bring the
    // file well past the limit of 4096.
    for (int i = 0; i < 20; ++i)
        set.AddNew().SetString(2, std::string(200, 'n'));
    const std::string expected =
        "An error occurred while writing " + m_path + ".\n" + std::strerror(EFBIG);
    // The limit applies to the child process alone, so this one can go on writing files. The child
    // reports by its exit code, since a failed expectation inside it would not be counted here.
    const int result = RunInChild(
        [&] {
            if (set.WriteFile(m_path, CStringStores::EWriteMode::AllGroups))
                return 1;
            return set.GetFileError() == expected ? 0 : 2;
        },
        {.fileSizeBytes = 4096});
    EXPECT_EQ(result, 0) << "1: the write succeeded, 2: another error text";
    // Compared as a truth value, so a failure prints the size and not both texts in full.
    EXPECT_TRUE(ReadText(m_path) == previous) << "now " << ReadText(m_path).size() << " bytes";
    // The temporary file of the failed write must be gone, so only the string file is left.
    EXPECT_EQ(Names(), std::set<std::string>{"strings.kos"});
}

// A FIFO chosen as a string file is refused at once, not read once a writer comes; so is
// anything else that is not a regular file.
TEST_F(StringFileTest, WhatIsNotARegularFileIsRefused)
{
    const std::string fifo = m_dir.File("fifo.kos");
    // Without a writer, opening a FIFO for reading normally blocks.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // First in a child, which is ended should the read wait for a writer.
    ASSERT_EQ(RunInChild([&] {
                  CStringStores set;
                  return set.ReadFile(fifo) ? 1 : 0;
              }),
              0)
        << "reading a FIFO blocked or succeeded";

    // A FIFO and a device give the text of EINVAL, a folder that of EISDIR, each after the path.
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "Invalid argument"},
        {"/dev/null", "Invalid argument"},
        {m_dir.Path(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        CStringStores set;
        EXPECT_FALSE(set.ReadFile(path));
        EXPECT_EQ(set.GetFileError(), path + " could not be opened.\n" + reason);
    }

    CStringStores set;
    FillSample(set);
    // The same refusal through the call that replaces groups: it has to come before the set is
    // emptied and before a backup is written.
    EXPECT_FALSE(set.ReadChosenFile(fifo, CStringStores::EReadMode::Overwrite));
    EXPECT_EQ(set.GetCount(), 2) << "nothing is replaced";
    EXPECT_EQ(Names(), (std::set<std::string>{"fifo.kos"})) << "and no backup written";
}

} // namespace
