// kob-borrow [--timeout SECONDS] [--verbose] PORT -- COMMAND [ARGUMENTS...]
#include "platform/sys/CCommandChild.h"
#include "tools/kob-borrow/CPortBorrower.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns the command line into a CBorrowOptions and hands it to CPortBorrower::Run, whose result
// becomes the exit status. Signals are blocked first, the arguments are then read up to "--", and
// the Qt application object is made only once the options are complete. A bad argument leaves
// through Usage with the status for a failure of the tool itself.
constexpr const char* kUsage =
    "Usage: kob-borrow [--timeout SECONDS] [--verbose] PORT -- COMMAND [ARGUMENTS...]\n"
    "Borrows PORT from any running Kob3 of this user, runs COMMAND on it and gives the port\n"
    "back when COMMAND ends. Without a reply within the time-out (2 s) COMMAND runs anyway.\n"
    "Exit status: COMMAND's (128 + signal), 125 kob-borrow failed, 126 COMMAND is not\n"
    "executable, 127 COMMAND was not found.\n";

int Usage(const char* problem)
{
    std::fprintf(stderr, "kob-borrow: %s\n%s", problem, kUsage);
    return CCommandChild::kStatusOwnFailure;
}

bool ParseSeconds(const std::string& text, int* pMs)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The end pointer must reach the closing zero: "0.5" gives 500 ms while "2s" fails. NaN
    // compares false with both bounds, so isfinite has to catch it before the cast.
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        return false;
    *pMs = static_cast<int>(std::lround(seconds * 1000));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that the signals come to the main thread only.
    if (!CCommandChild::BlockSignals())
        return CCommandChild::kStatusOwnFailure;
    CBorrowOptions options;
    int index = 1;
    for (; index < argc; ++index) {
        const std::string arg = argv[index];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--verbose") {
            options.m_bVerbose = true;
        } else if (arg == "--timeout") {
            // The count is checked before argv is read. Stepping index past the value keeps the
            // loop from taking it for the port.
            if (index + 1 >= argc || !ParseSeconds(argv[++index], &options.m_timeoutMs))
                return Usage("--timeout needs a number of seconds");
        } else if (arg.starts_with("--timeout=")) {
            // 10 is the length of "--timeout=". Nothing after it gives an empty text, which
            // ParseSeconds refuses.
            if (!ParseSeconds(arg.substr(10), &options.m_timeoutMs))
                return Usage("--timeout needs a number of seconds");
        } else if (arg.starts_with("-") || !options.m_port.empty()) {
            return Usage(("unexpected argument " + arg).c_str());
        } else {
            options.m_port = arg;
        }
    }
    if (options.m_port.empty())
        return Usage("no port given");
    // The first test holds when no "--" was met, the second when it is the last argument.
    if (index >= argc || index + 1 >= argc)
        return Usage("no command given after --");
    // Taken as they stand, so options of the command are never read as options of this tool.
    options.m_command.assign(argv + index + 1, argv + argc);
    QCoreApplication app(argc, argv);
    return CPortBorrower::Run(options);
}
