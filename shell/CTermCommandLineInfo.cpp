// Reading the command line: the switch table and the framework's own words.
#include "shell/CTermCommandLineInfo.h"

#include "platform/serial/CDcbRecord.h"
#include "platform/settings/SettingsPaths.h"

#include <charconv>

namespace {

// Turns the words after the program's name into the fields of one object. ParseCommandLine takes a
// start option together with the word after it and hands the other words to ParseParam, which
// tries the switch table and then the framework's own words. The handlers in the table fill in the
// project and the start options. A bad value does not stop the parsing: it leaves a message in
// m_errors, so the caller has to look there before using the options.
constexpr unsigned kHighestBaudRate = 100000000;

} // namespace

// The entry with the null name ends both search loops and must stay last. Entries without the
// third field match by prefix in table order, so a name that begins another one's name would have
// to come after it.
const CTermCommandLineInfo::CSwitchEntry CTermCommandLineInfo::kSwitches[] = {
    {"project", [](CTermCommandLineInfo& info, std::string_view value) { info.m_project = value; }},
    // Start options of the first terminal.
    {"port",
     [](CTermCommandLineInfo& info, std::string_view value) {
         // An empty value, as from "--port=", is stored all the same; the message is what marks
         // the option as unfit.
         if (value.empty())
             info.m_errors.push_back("--port needs a port name");
         info.m_startOptions.m_portName = value;
     },
     true},
    {"baud", &CTermCommandLineInfo::ParseBaudRate, true},
    {"format", &CTermCommandLineInfo::ParseFrameFormat, true},
    {"capture",
     [](CTermCommandLineInfo& info, std::string_view value) {
         if (value.empty())
             info.m_errors.push_back("--capture needs a file name");
         info.m_startOptions.m_capturePath = value;
         info.m_startOptions.m_captureFormat = ECaptureFormat::Raw;
     },
     true},
    {"capture-text",
     [](CTermCommandLineInfo& info, std::string_view value) {
         if (value.empty())
             info.m_errors.push_back("--capture-text needs a file name");
         // Both capture switches write the same path and format, so the later one on the command
         // line replaces the earlier one.
         info.m_startOptions.m_capturePath = value;
         info.m_startOptions.m_captureFormat = ECaptureFormat::Text;
     },
     true},
    {nullptr, nullptr},
};

void CTermCommandLineInfo::ParseParam(std::string_view param, bool isSwitch, bool /*isLast*/)
{
    // The framework's words are tested here just to keep them out of the unknown switches;
    // ParseFrameworkParam acts on them afterwards.
    if (isSwitch && !MatchSwitch(param) && !IsFrameworkSwitch(param))
        m_unknownSwitches.push_back(std::string(param));
    ParseFrameworkParam(param, isSwitch);
}

void CTermCommandLineInfo::ParseCommandLine(const std::vector<std::string>& words)
{
    for (std::size_t index = 0; index < words.size(); ++index) {
        std::string_view word = words[index];
        // A lone "-" is too short to be a switch and counts as a plain word, that is, as a file
        // name.
        const bool isSwitch = word.size() > 1 && word.front() == '-';
        if (isSwitch)
            word.remove_prefix(word.starts_with("--") ? 2 : 1);
        const CSwitchEntry* entry = isSwitch ? FindValueFollowsSwitch(word) : nullptr;
        // Just the bare name takes the next word, and takes it even if it begins with "-". For
        // "--baud 9600" the index moves on past "9600"; "--baud=9600" fails this test and goes
        // through ParseParam to MatchSwitch.
        if (entry && word == entry->m_name) {
            if (index + 1 < words.size())
                entry->m_handler(*this, words[++index]);
            else
                m_errors.push_back("--" + std::string(word) + " needs a value");
            continue;
        }
        ParseParam(word, isSwitch, index + 1 == words.size());
    }
}

const CTermCommandLineInfo::CSwitchEntry*
CTermCommandLineInfo::FindValueFollowsSwitch(std::string_view word) const
{
    // Without "=" find returns npos and the name is the whole word; "baud=9600" gives "baud". As
    // the name must be equal, "capture-text" is not taken for "capture".
    const std::string_view name = word.substr(0, word.find('='));
    for (const CSwitchEntry* entry = kSwitches; entry->m_name; ++entry)
        if (entry->m_bValueFollows && name == entry->m_name)
            return entry;
    return nullptr;
}

// A start option matches as a whole, with its value after "=". The others take their value
// from the same word: the first entry whose name begins the word takes the rest, without one
// "=" directly after the name. The comparison is case-sensitive.
bool CTermCommandLineInfo::MatchSwitch(std::string_view word)
{
    if (const CSwitchEntry* entry = FindValueFollowsSwitch(word)) {
        const std::size_t nameSize = std::string_view(entry->m_name).size();
        // The name matched up to "=", so a longer word has "=" right after it and the value starts
        // one further: in "baud=9600" the name has 4 characters and the value begins at 5.
        if (word.size() > nameSize)
            entry->m_handler(*this, word.substr(nameSize + 1));
        else
            m_errors.push_back("--" + std::string(word) + " needs a value");
        return true;
    }
    for (const CSwitchEntry* entry = kSwitches; entry->m_name; ++entry) {
        const std::string_view name = entry->m_name;
        if (entry->m_bValueFollows || !word.starts_with(name))
            continue;
        // "project=lab" and "projectlab" both give "lab"; "project" alone gives an empty value,
        // which means no project.
        std::string_view value = word.substr(name.size());
        if (value.starts_with('='))
            value.remove_prefix(1);
        entry->m_handler(*this, value);
        return true;
    }
    return false;
}

bool CTermCommandLineInfo::IsFrameworkSwitch(std::string_view word)
{
    return word == "help" || word == "h" || word == "version" || word == "v";
}

void CTermCommandLineInfo::ParseBaudRate(CTermCommandLineInfo& info, std::string_view value)
{
    unsigned rate = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rate);
    // from_chars takes no sign or leading space for an unsigned number and reports overflow as an
    // error. It stops at the first other character, so the end must be checked too: "9600x" reads
    // as 9600 but leaves the "x" over.
    if (error != std::errc() || end != value.data() + value.size() || rate == 0 ||
        rate > kHighestBaudRate) {
        info.m_errors.push_back("--baud: \"" + std::string(value) + "\" is not a baud rate");
        return;
    }
    info.m_startOptions.m_baudRate = rate;
}

// Data bits 5 to 8, parity N, O, E, M or S, stop bits 1, 1.5 or 2: "8N1", "7E2", "8n1.5".
void CTermCommandLineInfo::ParseFrameFormat(CTermCommandLineInfo& info, std::string_view value)
{
    struct CParity {
        char m_letter;
        std::uint8_t m_parity;
    };
    constexpr CParity kParities[] = {{'N', kNoParity},
                                     {'O', kOddParity},
                                     {'E', kEvenParity},
                                     {'M', kMarkParity},
                                     {'S', kSpaceParity}};
    struct CStopBits {
        std::string_view m_text;
        std::uint8_t m_stopBits;
    };
    constexpr CStopBits kStopBits[] = {
        {"1", kOneStopBit}, {"1.5", kOne5StopBits}, {"2", kTwoStopBits}};

    const auto fail = [&] {
        info.m_errors.push_back("--format: \"" + std::string(value) +
                                "\" is not a frame format such as 8N1");
    };
    // The shortest format has three characters; testing the size first keeps the indexing of
    // value[0] and value[1] within the text.
    if (value.size() < 3 || value[0] < '5' || value[0] > '8')
        return fail();
    // Clearing bit 0x20 turns a small ASCII letter into its capital: "n" (0x6E) becomes "N"
    // (0x4E).
    const char letter = static_cast<char>(value[1] & ~0x20);
    const CParity* parity = nullptr;
    for (const CParity& entry : kParities)
        if (entry.m_letter == letter)
            parity = &entry;
    const CStopBits* stopBits = nullptr;
    // The whole rest of the text is compared, so "8N1.5" finds "1.5" while "8N15" finds nothing.
    for (const CStopBits& entry : kStopBits)
        if (entry.m_text == value.substr(2))
            stopBits = &entry;
    // The options are written after both searches have succeeded, so a bad format changes none of
    // the three fields.
    if (!parity || !stopBits)
        return fail();
    info.m_startOptions.m_dataBits = static_cast<unsigned>(value[0] - '0');
    info.m_startOptions.m_parity = parity->m_parity;
    info.m_startOptions.m_stopBits = stopBits->m_stopBits;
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
    // An empty name means that no file has been named yet; further plain words are dropped without
    // a message.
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
