// Reading the command line: the switch table and the framework's own words.
#include "shell/CTermCommandLineInfo.h"

#include "platform/settings/SettingsPaths.h"

const CTermCommandLineInfo::CSwitchEntry CTermCommandLineInfo::kSwitches[] = {
    {"project", [](CTermCommandLineInfo& info, std::string_view value) { info.m_project = value; }},
    {nullptr, nullptr},
};

void CTermCommandLineInfo::ParseParam(std::string_view param, bool isSwitch, bool /*isLast*/)
{
    if (isSwitch)
        MatchSwitch(param);
    ParseFrameworkParam(param, isSwitch);
}

void CTermCommandLineInfo::ParseCommandLine(const std::vector<std::string>& words)
{
    for (std::size_t index = 0; index < words.size(); ++index) {
        std::string_view word = words[index];
        const bool isSwitch = word.size() > 1 && word.front() == '-';
        if (isSwitch)
            word.remove_prefix(word.starts_with("--") ? 2 : 1);
        ParseParam(word, isSwitch, index + 1 == words.size());
    }
}

// The value must be in the same word: the first entry whose name begins the word takes the
// rest, without one "=" directly after the name. The comparison is case-sensitive.
void CTermCommandLineInfo::MatchSwitch(std::string_view word)
{
    for (const CSwitchEntry* entry = kSwitches; entry->m_name; ++entry) {
        const std::string_view name = entry->m_name;
        if (!word.starts_with(name))
            continue;
        std::string_view value = word.substr(name.size());
        if (value.starts_with('='))
            value.remove_prefix(1);
        entry->m_handler(*this, value);
        return;
    }
}

void CTermCommandLineInfo::ParseFrameworkParam(std::string_view param, bool isSwitch)
{
    if (isSwitch) {
        if (param == "help" || param == "h")
            m_showHelp = true;
        else if (param == "version" || param == "v")
            m_showVersion = true;
        return;
    }
    if (m_fileName.empty()) {
        m_fileName = param;
        m_shellCommand = EShellCommand::FileOpen;
    }
}

bool CTermCommandLineInfo::IsUsableProjectName(std::string_view project)
{
    if (project.find('/') != std::string_view::npos || project.find("..") != std::string_view::npos)
        return false;
    for (const char c : project)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

std::string CTermCommandLineInfo::ProfileName() const
{
    std::string name{kDefaultProfileName};
    if (!m_project.empty())
        name += "_" + m_project;
    return name;
}
