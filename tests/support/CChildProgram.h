#pragma once
// Another program that a test runs beside itself (socat as the owner of a pseudo-terminal
// pair): started without a shell, ended by its process id.

#include <string>
#include <sys/types.h>
#include <vector>

class CChildProgram {
public:
    CChildProgram() = default;
    // Kills a program that still runs and waits for it.
    ~CChildProgram();
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    // Runs the program (looked up in PATH) with the arguments; false when it could not start.
    // A program that runs already is killed first.
    bool Start(const std::vector<std::string>& argv);
    // Sends the signal and waits for the program to end; SIGKILL ends it at once.
    void Kill(int signal);
    bool IsRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};
