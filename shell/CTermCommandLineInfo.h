#pragma once
// The command line of kob3: the framework's words (the file to open, help, version), the
// switch "project", which selects a settings file of its own, and the start options of the
// first terminal (port, baud, format, capture, capture-text).
//
// A word beginning with "-" or "--" is a switch; every other word, one beginning with "/"
// included, is a plain word, and the first plain word is the file to open. A start option
// takes its value from the next word or after "=" in its own.

#include "views/CTermStartOptions.h"

#include <string>
#include <string_view>
#include <vector>

class CTermCommandLineInfo {
public:
    enum class EShellCommand {
        FileNew,     // no file named
        FileOpen,    // open m_fileName
        FileNothing, // start with no document of the command line
    };

    struct CSwitchEntry {
        const char* m_name; // null ends the table
        void (*m_handler)(CTermCommandLineInfo& info, std::string_view value);
        // The value is the next word, or follows "=": the name must be the whole switch.
        bool m_bValueFollows = false;
    };

    // One word of the command line, with the leading "-" or "--" of a switch removed.
    void ParseParam(std::string_view param, bool isSwitch, bool isLast);
    // Every word after the program's name.
    void ParseCommandLine(const std::vector<std::string>& words);

    // Whether the project can be part of a settings file name: no "/", no "..", no control
    // characters.
    static bool IsUsableProjectName(std::string_view project);
    // "Kob3", or "Kob3_<project>" when a project is named.
    std::string ProfileName() const;

    EShellCommand m_shellCommand = EShellCommand::FileNew;
    std::string m_fileName; // file-system bytes
    std::string m_project;
    bool m_showHelp = false;
    bool m_showVersion = false;
    CTermStartOptions m_startOptions;
    // Start options that lack their value or whose value is unfit, as messages for the user;
    // the program does not start with them.
    std::vector<std::string> m_errors;
    // Switches that mean nothing here; they are passed over.
    std::vector<std::string> m_unknownSwitches;

private:
    // False when no entry of the table matches.
    bool MatchSwitch(std::string_view word);
    const CSwitchEntry* FindValueFollowsSwitch(std::string_view word) const;
    static bool IsFrameworkSwitch(std::string_view word);
    static void ParseBaudRate(CTermCommandLineInfo& info, std::string_view value);
    static void ParseFrameFormat(CTermCommandLineInfo& info, std::string_view value);
    void ParseFrameworkParam(std::string_view param, bool isSwitch);

    static const CSwitchEntry kSwitches[];
};
