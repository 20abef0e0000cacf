// The foreground command: fork and exec with a parent-death signal, signals passed on.
#include "platform/sys/CCommandChild.h"

#include "platform/sys/CUniqueFd.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs one command as a child process and turns its end into an exit status, taking signals
// synchronously instead of in handlers. BlockSignals must succeed before Run, which otherwise
// refuses; it also saves the mask that the child restores. Run learns through a close-on-exec pipe
// whether exec failed, then alternates between reaping the child and waiting for a signal to pass
// on.
sigset_t s_previousMask;
bool s_bBlocked = false;

sigset_t PassedOnSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

sigset_t HandledSignals()
{
    sigset_t set = PassedOnSignals();
    sigaddset(&set, SIGCHLD);
    return set;
}

int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return CCommandChild::StatusOfSignal(WTERMSIG(waitStatus));
    return CCommandChild::kStatusOwnFailure;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, pid_t parent, int errorFd)
{
    // A blocked mask survives exec, so without this the command would start with these signals
    // blocked.
    sigprocmask(SIG_SETMASK, &s_previousMask, nullptr);
    // The command never outlives the tool; a tool that died before this line cannot send it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(CCommandChild::kStatusOwnFailure);
    execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(errorFd, &error, sizeof error);
    _exit(CCommandChild::kStatusNotFound);
}

} // namespace

bool CCommandChild::BlockSignals()
{
    const sigset_t set = HandledSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, &s_previousMask) != 0)
        return false;
    s_bBlocked = true;
    return true;
}

int CCommandChild::TakeSignal(int waitMs)
{
    const sigset_t set = PassedOnSignals();
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    const timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
    int signal;
    do
        signal = sigtimedwait(&set, nullptr, &wait);
    while (signal < 0 && errno == EINTR);
    return signal > 0 ? signal : 0;
}

int CCommandChild::Run(const std::vector<std::string>& argv)
{
    if (!s_bBlocked || argv.empty())
        return kStatusOwnFailure;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return kStatusOwnFailure;
    CUniqueFd readEnd(pipeEnds[0]);
    CUniqueFd writeEnd(pipeEnds[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        return kStatusOwnFailure;
    if (child == 0)
        ExecChild(args.data(), parent, writeEnd.Get());
    // While this copy stays open, the read below would never see end of file after a successful
    // exec.
    writeEnd.Reset();
    int execError = 0;
    ssize_t got;
    do
        got = read(readEnd.Get(), &execError, sizeof execError);
    while (got < 0 && errno == EINTR);

    const sigset_t set = HandledSignals();
    int waitStatus = 0;
    for (;;) {
        // Polling comes before each wait. A SIGCHLD arriving between the two calls stays pending
        // because it is blocked, so sigwaitinfo returns at once and no end is missed.
        const pid_t ended = waitpid(child, &waitStatus, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            return kStatusOwnFailure;
        const int signal = sigwaitinfo(&set, nullptr);
        if (signal > 0 && signal != SIGCHLD)
            kill(child, signal);
    }
    // A whole int arrives only when exec failed; its errno then outranks the child's own exit
    // status of 127. After a successful exec got is 0.
    if (got == sizeof execError)
        return execError == ENOENT ? kStatusNotFound : kStatusNotExecutable;
    return StatusOf(waitStatus);
}
