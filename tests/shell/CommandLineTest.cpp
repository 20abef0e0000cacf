// The command line: the project switch, its matching, and which word is the file to open.
#include "shell/CTermCommandLineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EShellCommand = CTermCommandLineInfo::EShellCommand;

TEST(CommandLineTest, TheProjectSwitchChoosesTheProfileAndTheFirstPlainWordIsTheFile)
{
    struct CCase {
        std::vector<std::string> m_words;
        std::string m_profile;
        std::string m_file;
    };
    const CCase kCases[] = {
        {{}, "Kob3", ""},
        {{"-project=lab1"}, "Kob3_lab1", ""},
        {{"-projectlab1"}, "Kob3_lab1", ""},
        {{"--project=lab1"}, "Kob3_lab1", ""},
        {{"-project==x"}, "Kob3_=x", ""},
        {{"-projects=x"}, "Kob3_s=x", ""},
        // Case-sensitive; an unknown switch is passed over.
        {{"-Project=x"}, "Kob3", ""},
        {{"-unknown", "-p"}, "Kob3", ""},
        {{"-project"}, "Kob3", ""},
        {{"-project="}, "Kob3", ""},
        // The value belongs to the same word: the next word is the file.
        {{"-project", "lab1"}, "Kob3", "lab1"},
        // A word beginning with "/" is a path, not a switch; only the first file counts.
        {{"/tmp/a.kob", "b.kob", "-project=x"}, "Kob3_x", "/tmp/a.kob"},
        // A lone "-" is a plain word.
        {{"-"}, "Kob3", "-"},
    };
    for (const CCase& test : kCases) {
        std::string words;
        for (const std::string& word : test.m_words)
            words += word + " ";
        SCOPED_TRACE(words);
        CTermCommandLineInfo info;
        info.ParseCommandLine(test.m_words);
        EXPECT_EQ(info.ProfileName(), test.m_profile);
        EXPECT_EQ(info.m_fileName, test.m_file);
        EXPECT_EQ(info.m_shellCommand,
                  test.m_file.empty() ? EShellCommand::FileNew : EShellCommand::FileOpen);
        EXPECT_FALSE(info.m_showHelp || info.m_showVersion);
    }
}

TEST(CommandLineTest, HelpAndVersionAreTheFrameworksOwnSwitches)
{
    CTermCommandLineInfo help;
    help.ParseCommandLine({"--help"});
    EXPECT_TRUE(help.m_showHelp);
    CTermCommandLineInfo version;
    version.ParseCommandLine({"--version"});
    EXPECT_TRUE(version.m_showVersion);
}

TEST(CommandLineTest, ProjectNamesUnfitForAFileNameAreRefused)
{
    for (const char* name : {"lab1", "", "=x", "a b", "lab.1", "\xe4"})
        EXPECT_TRUE(CTermCommandLineInfo::IsUsableProjectName(name)) << name;
    for (const char* name : {"/", "a/b", "..", "../x", "a\tb", "a\nb", "\x7f"})
        EXPECT_FALSE(CTermCommandLineInfo::IsUsableProjectName(name)) << name;
}

} // namespace
