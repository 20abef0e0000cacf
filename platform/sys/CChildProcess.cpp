// posix_spawnp with file actions, a non-blocking pipe for the standard error, waitpid.
#include "platform/sys/CChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Frees the file actions however Start leaves.
class CFileActions {
public:
    CFileActions() { m_valid = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~CFileActions()
    {
        // Only actions that were initialised may be destroyed.
        if (m_valid)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    CFileActions(const CFileActions&) = delete;
    CFileActions& operator=(const CFileActions&) = delete;
    bool IsValid() const { return m_valid; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_valid = false;
};

} // namespace

CChildProcess::~CChildProcess()
{
    if (IsRunning()) {
        // SIGKILL cannot be caught or ignored, so the unbounded wait that follows does not depend
        // on the child's cooperation. Without that wait the child would remain a zombie.
        Signal(SIGKILL);
        Poll(-1);
    }
}

bool CChildProcess::Start(const std::vector<std::string>& argv, int ioFd,
                          const std::string& workingDir)
{
    // A second start while a child runs would overwrite its process id and leave it unreaped. Once
    // the child has ended, the object can start another.
    if (IsRunning() || argv.empty() || ioFd < 0) {
        m_lastError = EINVAL;
        return false;
    }
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_lastError = errno;
        return false;
    }
    CUniqueFd readEnd(pipeFds[0]);
    // The parent must not keep this end after Start: ReadError sees end of file only when no
    // writer is left.
    CUniqueFd writeEnd(pipeFds[1]);
    const int flags = ::fcntl(readEnd.Get(), F_GETFL);
    // Only the read end becomes non-blocking; the child's writes to its standard error still block
    // when the pipe is full.
    if (flags < 0 || ::fcntl(readEnd.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        m_lastError = errno;
        return false;
    }

    CFileActions actions;
    if (!actions.IsValid()) {
        m_lastError = ENOMEM;
        return false;
    }
    // dup2 clears close-on-exec on the copies, so the child keeps exactly 0, 1 and 2.
    int error = ::posix_spawn_file_actions_adddup2(actions.Get(), ioFd, STDIN_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(actions.Get(), ioFd, STDOUT_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDERR_FILENO);
    // The actions run in the child before the program is executed, so a relative argv[0]
    // containing a slash is resolved against workingDir.
    if (error == 0 && !workingDir.empty())
        error = ::posix_spawn_file_actions_addchdir_np(actions.Get(), workingDir.c_str());
    // The posix_spawn functions return their error number instead of setting errno.
    if (error != 0) {
        m_lastError = error;
        return false;
    }

    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the spawn call; the cast only satisfies
    // its C signature.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    error = ::posix_spawnp(&pid, args[0], actions.Get(), nullptr, args.data(), environ);
    if (error != 0) {
        m_lastError = error;
        return false;
    }
    // State is replaced only after a successful spawn, so a failed start leaves the previous
    // child's exit status readable.
    m_pid = pid;
    m_bEnded = false;
    m_exitStatus = -1;
    m_termSignal = 0;
    m_lastError = 0;
    m_errorPipe = std::move(readEnd);
    return true;
}

std::string CChildProcess::ReadError()
{
    std::string text;
    char buffer[512];
    while (m_errorPipe.IsValid()) {
        const ssize_t count = ::read(m_errorPipe.Get(), buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // End of file or a real error closes the pipe, so a wait on ErrorFd() does not keep waking
        // for it. An empty pipe with a live writer stays open.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_errorPipe.Reset();
        break;
    }
    return text;
}

bool CChildProcess::Poll(int waitMs)
{
    // Gives false when no child was ever started. After reaping, waitpid must not be repeated,
    // because the system may give the id to another process.
    if (m_pid <= 0 || m_bEnded)
        return m_bEnded;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        // A negative waitMs blocks here, 0 checks once, and a positive one checks about every 5
        // ms. With 12, the checks fall near 0, 5, 10 and 15 ms, so the wait can overrun by one
        // sleep.
        const pid_t result = ::waitpid(m_pid, &status, waitMs < 0 ? 0 : WNOHANG);
        if (result == m_pid) {
            m_bEnded = true;
            if (WIFEXITED(status))
                m_exitStatus = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                m_termSignal = WTERMSIG(status);
            return true;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            // Not our child any more (reaped elsewhere): count it as ended.
            m_lastError = errno;
            m_bEnded = true;
            return true;
        }
        if (waitMs <= 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CChildProcess::Signal(int signal)
{
    // An unreaped child keeps its process id, so the signal cannot reach a stranger that was given
    // the same number.
    if (IsRunning())
        ::kill(m_pid, signal);
}

void CChildProcess::Terminate()
{
    Signal(SIGTERM);
}

void CChildProcess::Kill()
{
    Signal(SIGKILL);
}

bool CChildProcess::IsInPath(const std::string& program)
{
    // A name with a slash is a path of its own and is not searched for in PATH.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon count as an empty last entry: for "a:" the second round starts
    // at 2, equal to the size, and looks in the current folder.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat info {};
        // Folders can pass the X_OK test too, so the candidate must also be a regular file.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}
