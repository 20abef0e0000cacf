#pragma once
// A command that a tool runs in the foreground: it shares the tool's standard input, output
// and error, is killed when the tool dies (even by SIGKILL), and gets the SIGINT, SIGTERM and
// SIGHUP that the tool gets. Exit statuses as timeout(1) gives them.

#include <string>
#include <vector>

class CCommandChild {
public:
    static constexpr int kStatusOwnFailure = 125;
    static constexpr int kStatusNotExecutable = 126;
    static constexpr int kStatusNotFound = 127;

    // Blocks SIGINT, SIGTERM, SIGHUP and SIGCHLD in the calling thread and in the threads it
    // starts later, so that they come to TakeSignal and Run. Called first in main.
    static bool BlockSignals();
    // SIGINT, SIGTERM or SIGHUP when one came within waitMs, else 0.
    static int TakeSignal(int waitMs);
    // Runs argv (looked up in PATH) and waits for its end, passing the signals on. The
    // command's exit status, 128 + the signal that ended it, 126 when it is not executable,
    // 127 when it is not found, 125 when it could not be started.
    static int Run(const std::vector<std::string>& argv);
    // 128 + signal: the status of a tool that a signal ended.
    static int StatusOfSignal(int signal) { return 128 + signal; }
};
