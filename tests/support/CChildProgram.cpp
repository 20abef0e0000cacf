// posix_spawnp and waitpid behind CChildProgram.
#include "tests/support/CChildProgram.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

CChildProgram::~CChildProgram()
{
    Kill(SIGKILL);
}

bool CChildProgram::Start(const std::vector<std::string>& argv)
{
    Kill(SIGKILL);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // The closing null pointer counts too, so fewer than two entries means that argv was empty and
    // there is no program name to start.
    if (args.size() < 2 ||
        ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    m_pid = pid;
    return true;
}

void CChildProgram::Kill(int signal)
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    int status = 0;
    // A wait interrupted by a signal is repeated; afterwards the id is forgotten, because the
    // system may give it to another process.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}
