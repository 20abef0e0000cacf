#pragma once
// A program run beside the terminal on one of its file descriptors: started without a
// shell, the descriptor as its standard input and output, its standard error read through a
// pipe, ended by its process id.

#include "platform/sys/CUniqueFd.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    // Kills a child that still runs and reaps it.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Runs argv[0] (looked up in PATH) in workingDir (empty: ours) with ioFd as its standard
    // input and output. False when it could not start; LastError() tells why (ENOENT: no such
    // program).
    bool Start(const std::vector<std::string>& argv, int ioFd, const std::string& workingDir);
    // What the child wrote to its standard error since the last call, without waiting.
    std::string ReadError();
    // The standard-error pipe, for a wait on it; -1 once the child has closed it.
    int ErrorFd() const { return m_errorPipe.Get(); }
    // Reaps the child when it has ended; true once it has. waitMs bounds the wait (0: none).
    bool Poll(int waitMs);
    // Sends the signal to the child while it runs.
    void Signal(int signal);
    // Asks the child to end (SIGTERM), or ends it at once (SIGKILL), while it runs.
    void Terminate();
    void Kill();
    bool IsRunning() const { return m_pid > 0 && !m_bEnded; }
    bool HasEnded() const { return m_bEnded; }
    // The exit status, or -1 when a signal ended the child.
    int ExitStatus() const { return m_exitStatus; }
    // The signal that ended the child, 0 when it exited.
    int TermSignal() const { return m_termSignal; }
    int LastError() const { return m_lastError; }

    // Whether a program of that name is found in PATH.
    static bool IsInPath(const std::string& program);

private:
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_exitStatus = -1;
    int m_termSignal = 0;
    int m_lastError = 0;
    CUniqueFd m_errorPipe;
};
