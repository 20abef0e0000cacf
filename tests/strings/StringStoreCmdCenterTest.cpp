// The command center's data: composing, copies, its settings layout and its string files.
#include "strings/CStringStoreCmdCenter.h"
#include "strings/CStringStores.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Binary mode keeps each carriage return, which the layout checks depend on. A file that cannot be
// opened gives an empty text.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// m_dir has to stay the first member: the initializers of the store and the path call it, and
// members are initialized in the order of their declaration.
class StringStoreCmdCenterTest : public ::testing::Test {
protected:
    CTempDir m_dir;
    CSettingsStore m_store{m_dir.File("Kob3.ini")};
    std::string m_path = m_dir.File("commands.kos");
};

TEST_F(StringStoreCmdCenterTest, ComposeWrapsTheCommandOrTheTypedText)
{
    CStringStoreCmdCenter center;
    EXPECT_EQ(center.GetCount(), 11);
    // The escape is stored and composed as its four written characters; Compose does not turn it
    // into a control byte.
    center.SetPrefix(3, "\\x02");
    center.SetPostfix(3, "\\r");
    center.SetCommand(0, "AT");
    EXPECT_EQ(center.Compose(3), "\\x02\\r") << "an empty history gives nothing between";

    // Entry 3 has no command, so Compose puts the history's current text between prefix and
    // postfix. Entry 0 has one, "AT", and ignores the history.
    center.GetHistory().Add("12AB");
    EXPECT_EQ(center.Compose(3), "\\x02"
                                 "12AB\\r");
    EXPECT_EQ(center.Compose(0), "AT");
    // The entries run from 0 to 10, so 11 is the first number outside and gives an empty text.
    EXPECT_EQ(center.Compose(11), "");
    EXPECT_EQ(center.GetHistory().GetStoreLimit(), 30);
}

TEST_F(StringStoreCmdCenterTest, LabelsIndexesClearAndAssign)
{
    CStringStoreCmdCenter center;
    EXPECT_EQ(center.GetLabel(0), "Empty");
    // The nearest numbers outside on both sides. Setting there is ignored, and a label read there
    // is "", whereas an unlabelled entry within the range reads "Empty".
    for (const int bad : {-1, 11}) {
        SCOPED_TRACE(bad);
        center.SetCommand(bad, "x");
        center.SetLabel(bad, "x");
        EXPECT_EQ(center.GetCommand(bad), "");
        EXPECT_EQ(center.GetLabel(bad), "");
    }
    center.SetLabel(10, "Ten");
    center.SetCommand(10, "cmd");
    center.SetFileName("/tmp/c.kos");
    center.GetHistory().Add("typed");

    CStringStoreCmdCenter copy;
    copy.GetHistory().Add("mine");
    // Takes over the entries but neither the history nor the file name: the copy keeps its own
    // "mine" and stays without a name.
    copy.Assign(center);
    EXPECT_EQ(copy.GetLabel(10), "Ten");
    EXPECT_EQ(copy.GetCommand(10), "cmd");
    EXPECT_EQ(copy.GetHistory().GetCurrent(), "mine");
    EXPECT_EQ(copy.GetFileName(), "");

    // Clear likewise works on the entries alone; file name and typed history stay.
    center.Clear();
    EXPECT_EQ(center.GetLabel(10), "Empty");
    EXPECT_EQ(center.GetCommand(10), "");
    EXPECT_EQ(center.GetFileName(), "/tmp/c.kos");
    EXPECT_EQ(center.GetHistory().GetCurrent(), "typed");
}

// An entry's key is a letter and its number in three digits: S for the command, L for the label, P
// for the prefix and X for the postfix, so the postfix of entry 10 is X010. The history adds its
// own keys beside them.
TEST_F(StringStoreCmdCenterTest, SettingsLayoutWithTheHistoryInTheSameSection)
{
    CStringStoreCmdCenter center;
    center.SetCommand(0, "ATI");
    center.SetLabel(1, "Info");
    center.SetPrefix(2, "pre");
    center.SetPostfix(10, "\\r\\n");
    center.SetFileName("/home/u/cmd.kos");
    center.GetHistory().Add("first");
    center.GetHistory().Add("second");
    ASSERT_TRUE(center.SaveToRegistry("CommandCenter", m_store));

    EXPECT_EQ(m_store.GetString("CommandCenter", "StringFilename"), "/home/u/cmd.kos");
    EXPECT_EQ(m_store.GetString("CommandCenter", "S000"), "ATI");
    EXPECT_EQ(m_store.GetString("CommandCenter", "L001"), "Info");
    EXPECT_EQ(m_store.GetString("CommandCenter", "P002"), "pre");
    EXPECT_EQ(m_store.GetString("CommandCenter", "X010"), "\\r\\n");
    // The label shown for an unlabelled entry is not written. The default passed in comes back,
    // which shows that there is no key at all.
    EXPECT_EQ(m_store.GetString("CommandCenter", "L000", "none"), "none") << "not \"Empty\"";
    EXPECT_EQ(m_store.GetInt("CommandCenter", "files", 0), 2);
    EXPECT_EQ(m_store.GetString("CommandCenter", "file001"), "second");
    // "last" is the index of the history's current text, counted from 0: with two texts stored it
    // is 1, the number of file001.
    EXPECT_EQ(m_store.GetInt("CommandCenter", "last", 0), 1);

    center.SetCommand(0, "");
    center.SaveToRegistry("CommandCenter", m_store);
    // Saving an emptied command has to delete its key. If the old one stayed, "ATI" would return
    // at the next load.
    EXPECT_EQ(m_store.GetString("CommandCenter", "S000", "gone"), "gone");

    CStringStoreCmdCenter loaded;
    loaded.LoadFromRegistry("CommandCenter", m_store);
    EXPECT_EQ(loaded.GetLabel(1), "Info");
    EXPECT_EQ(loaded.GetPrefix(2), "pre");
    EXPECT_EQ(loaded.GetPostfix(10), "\\r\\n");
    EXPECT_EQ(loaded.GetFileName(), "/home/u/cmd.kos");
    EXPECT_EQ(loaded.GetHistory().GetCurrent(), "second");
}

TEST_F(StringStoreCmdCenterTest, FileRoundTripWithTheExactLayout)
{
    CStringStoreCmdCenter center;
    center.SetCommand(0, "AT");
    center.SetLabel(0, "Attention");
    // The leading tab belongs to the text. One tab after the equals sign separates key and text,
    // so the file shows two, and reading may take off just the first.
    center.SetPrefix(0, "\tpre");
    center.SetPostfix(0, "\\r");
    center.SetCommand(10, "Z");
    ASSERT_TRUE(center.WriteChosenFile(m_path));
    EXPECT_EQ(center.GetFileName(), m_path);

    const std::string text = ReadText(m_path);
    // Compared byte by byte, with the padding of the keys and the CR LF line ends.
    const std::string head = ";KOB, StringVersion=3\r\n"
                             "\r\n;-----------------------------------------------------\r\n"
                             "CmdCntrString 00=\tAT\r\n"
                             "CmdCntrLabel  00=\tAttention\r\n"
                             "CmdCntrPreFix 00=\t\tpre\r\n"
                             "CmdCntrPostFix00=\t\\r\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Unlike the settings, the file spells out "Empty" for an entry without a label.
    EXPECT_NE(text.find("CmdCntrLabel  01=\tEmpty\r\n"), std::string::npos);
    // 18 is the length of the closing line: 16 characters and the CR LF.
    EXPECT_EQ(text.substr(text.size() - 18), ";KOB end of file\r\n");

    CStringStoreCmdCenter read;
    // Entry 5 is empty in the file. The text set here has to vanish from the entries and turn up
    // in the backup.
    read.SetCommand(5, "replaced by the read");
    ASSERT_TRUE(read.ReadChosenFile(m_path)) << read.GetFileError();
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.GetCommand(i), center.GetCommand(i));
        EXPECT_EQ(read.GetLabel(i), center.GetLabel(i));
        EXPECT_EQ(read.GetPrefix(i), center.GetPrefix(i));
        EXPECT_EQ(read.GetPostfix(i), center.GetPostfix(i));
    }
    CStringStoreCmdCenter backup;
    // ReadChosenFile first saves the entries it is about to replace, under this name in the
    // directory of the chosen file.
    ASSERT_TRUE(backup.ReadFile(m_dir.File("CommandCenterSave.kos")));
    EXPECT_EQ(backup.GetCommand(5), "replaced by the read");
}

TEST_F(StringStoreCmdCenterTest, OtherKindsAndNumbersOutsideTheEntriesChangeNothing)
{
    // Plain line feeds are accepted. Numbers 11 and -1 fall outside the entries and the group line
    // is of another kind; these are skipped without failing the read. The postfix line is taken in
    // spite of its lower case and its spaces, and gives entry 3 "post".
    std::ofstream(m_path, std::ios::binary) << ";KOB, StringVersion=3\n"
                                               "CmdCntrString 11=\televen\n"
                                               "CmdCntrString -1=\tminus\n"
                                               "cmdcntrpostfix 3 = post\n"
                                               "Group01String02=\tgroup line\n";
    CStringStoreCmdCenter center;
    ASSERT_TRUE(center.ReadFile(m_path));
    EXPECT_EQ(center.GetPostfix(3), "post");
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(center.GetCommand(i), "");

    CStringStores groups;
    // Replaces the hand-written file with a complete command file, to be read as string groups
    // now.
    ASSERT_TRUE(center.WriteFile(m_path));
    ASSERT_TRUE(groups.ReadFile(m_path));
    EXPECT_EQ(groups.GetCount(), 0) << "a command file read as strings adds no group";
}

// Each failure has to leave the entries as they were and name the path concerned, in the order the
// steps can fail: opening, header, backup.
TEST_F(StringStoreCmdCenterTest, FileErrorsNameTheFileAndKeepTheEntries)
{
    CStringStoreCmdCenter center;
    center.SetCommand(1, "kept");
    const std::string missing = m_dir.File("missing.kos");
    EXPECT_FALSE(center.ReadChosenFile(missing));
    EXPECT_NE(center.GetFileError().find(missing), std::string::npos) << center.GetFileError();
    EXPECT_EQ(center.GetCommand(1), "kept");

    std::ofstream(m_path, std::ios::binary) << "CmdCntrString 01=\tno header\n";
    EXPECT_FALSE(center.ReadChosenFile(m_path)) << "not a string file";
    EXPECT_NE(center.GetFileError().find(m_path), std::string::npos) << center.GetFileError();
    EXPECT_EQ(center.GetCommand(1), "kept");
    // The refused file left no backup, so the header is checked before anything is written.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("CommandCenterSave.kos")));

    std::ofstream(m_path, std::ios::binary) << ";KOB, StringVersion=3\nCmdCntrString 02=\tnew\n";
    // A directory under the backup's name makes writing the backup fail, although the chosen file
    // is good. The read then gives up before it touches an entry: entry 1 keeps its text and entry
    // 2 stays empty.
    std::filesystem::create_directory(m_dir.File("CommandCenterSave.kos"));
    EXPECT_FALSE(center.ReadChosenFile(m_path)) << "the backup cannot be written";
    EXPECT_NE(center.GetFileError().find("CommandCenterSave.kos"), std::string::npos);
    EXPECT_EQ(center.GetCommand(1), "kept");
    EXPECT_EQ(center.GetCommand(2), "");

    // A path below a regular file cannot be created, whatever rights the test runs with.
    const std::string unwritable = m_path + "/below-a-file.kos";
    EXPECT_FALSE(center.WriteChosenFile(unwritable));
    EXPECT_NE(center.GetFileError().find(unwritable), std::string::npos);
}

} // namespace
