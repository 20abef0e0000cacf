// The tty check by device numbers.
#include "platform/devices/TtyNodes.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Tells whether a path names a port by looking up the node's device numbers in the kernel's driver
// table, and reads the names of the active consoles. InspectTtyNode takes the first range that
// holds the numbers and lets its type decide. The parse functions work on text alone;
// LoadTtyDrivers and ReadActiveConsoles feed them the system files. Nothing is cached, so each
// call sees the drivers loaded at that moment.
constexpr const char* kTtyDriversFile = "/proc/tty/drivers";
// Driver types whose nodes are no ports: /dev/tty, /dev/console, /dev/ptmx, virtual consoles
// and the master sides of pseudo-terminals.
constexpr std::string_view kNonPortTypes[] = {"system", "console", "pty:master"};

constexpr const char* kActiveConsolesFile = "/sys/class/tty/console/active";

// Rely on value only when this returns true: "12x" stores 12 and still returns false.
bool ParseUnsigned(std::string_view text, unsigned& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// An entry matches the type itself or the type followed by ":" and more. So "system" covers
// "system:/dev/tty", while "pty:slave" passes because only "pty:master" is listed.
bool IsPortType(std::string_view type)
{
    return std::none_of(std::begin(kNonPortTypes), std::end(kNonPortTypes),
                        [&](std::string_view other) {
                            return type == other || type.starts_with(std::string(other) + ":");
                        });
}

std::vector<CTtyDriverRange> LoadTtyDrivers()
{
    // An unreadable file gives an empty text and so no drivers; InspectTtyNode then accepts no
    // node.
    std::ifstream file(kTtyDriversFile);
    std::stringstream text;
    text << file.rdbuf();
    return ParseTtyDrivers(text.str());
}

} // namespace

std::vector<CTtyDriverRange> ParseTtyDrivers(std::string_view text)
{
    std::vector<CTtyDriverRange> drivers;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // name, node prefix, major, minor or first-last, type; a name may hold blanks
        // ("/dev/vc/0"), so the fields are taken from the end.
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() < 5)
            continue;
        CTtyDriverRange range;
        range.type = words[words.size() - 1];
        const std::string& minors = words[words.size() - 2];
        const std::size_t dash = minors.find('-');
        const std::string_view minorText(minors);
        // "4 64-95" gives major 4 and minors 64 to 95. Without a dash, substr(0, npos) takes the
        // whole word, and the range holds that one minor.
        if (!ParseUnsigned(words[words.size() - 3], range.major) ||
            !ParseUnsigned(minorText.substr(0, dash), range.firstMinor))
            continue;
        range.lastMinor = range.firstMinor;
        if (dash != std::string::npos &&
            !ParseUnsigned(minorText.substr(dash + 1), range.lastMinor))
            continue;
        range.name = words[0];
        drivers.push_back(std::move(range));
    }
    return drivers;
}

std::optional<CTtyNodeInfo> InspectTtyNode(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link is judged by the node it leads to.
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return std::nullopt;
    const unsigned major = ::major(status.st_rdev);
    const unsigned minor = ::minor(status.st_rdev);
    for (const CTtyDriverRange& range : LoadTtyDrivers()) {
        if (range.major != major || minor < range.firstMinor || minor > range.lastMinor)
            continue;
        // A refused type ends the search; later ranges are not tried.
        if (!IsPortType(range.type))
            return std::nullopt;
        CTtyNodeInfo info;
        info.driver = range.name;
        const std::string sysfsDevice =
            "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/device";
        // Only the existence of the entry counts, for example /sys/dev/char/4:64/device for the
        // numbers 4 and 64.
        info.hasKernelDevice = ::access(sysfsDevice.c_str(), F_OK) == 0;
        return info;
    }
    return std::nullopt;
}

// Splitting at white space also drops the line end, so no empty name arises.
std::vector<std::string> ParseActiveConsoles(std::string_view text)
{
    std::vector<std::string> names;
    std::istringstream words{std::string(text)};
    for (std::string name; words >> name;)
        names.push_back(name);
    return names;
}

std::vector<std::string> ReadActiveConsoles()
{
    // Missing on systems without sysfs: then no console is known.
    std::ifstream file(kActiveConsolesFile);
    std::stringstream text;
    text << file.rdbuf();
    return ParseActiveConsoles(text.str());
}
