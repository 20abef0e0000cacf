#pragma once
// Borrows a port from every running Kob3 of the user for the time a command runs: writes the
// port name into the shared name block, asks on the session bus, waits for a terminal's reply
// (or the time-out, when no terminal holds the port), runs the command and gives the port back
// when it ends, whatever its status. Concurrent borrowers take turns on a lock of the name
// block. Runs on a thread with a Qt event loop, after CCommandChild::BlockSignals.

#include <string>
#include <vector>

struct CBorrowOptions {
    std::string m_port;
    std::vector<std::string> m_command;
    int m_timeoutMs = 2000;
    // Tells on standard error how the borrowing goes.
    bool m_bVerbose = false;
};

class CPortBorrower {
public:
    // The exit status: the command's (128 + signal when one ended it), 126 not executable,
    // 127 not found, 125 for a failure of the borrowing itself, told on standard error.
    static int Run(const CBorrowOptions& options);
};
