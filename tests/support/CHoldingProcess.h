#pragma once
// A second process that holds a path open with an exclusive lock, as another program holds a
// port, until the object goes.

#include <string>
#include <sys/types.h>

class CHoldingProcess {
public:
    // With a command name, the process goes by that name (at most 15 bytes) in /proc.
    explicit CHoldingProcess(const std::string& path, const std::string& commandName = {});
    // Lets the process end and waits for it.
    ~CHoldingProcess();

    CHoldingProcess(const CHoldingProcess&) = delete;
    CHoldingProcess& operator=(const CHoldingProcess&) = delete;

    // The process has the path open and locked.
    bool IsHolding() const { return m_bHolding; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_bHolding = false;
};
