// fork, alarm and setrlimit(RLIMIT_FSIZE) behind RunInChild.
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Kept back from body's results: a body that returned 255 would be reported as -1, and 256 as 0,
// since an exit status keeps only eight bits.
constexpr int kLimitFailed = 255;

} // namespace

int RunInChild(const std::function<int()>& body, const CChildLimits& limits)
{
    // The child ends through _exit, so it neither runs the parent's exit handlers nor flushes
    // stdio buffers copied by the fork, which would print pending output twice.
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::alarm(limits.seconds);
        if (limits.fileSizeBytes > 0) {
            // Ignored, SIGXFSZ no longer kills the process: the write fails with EFBIG instead.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(limits.fileSizeBytes),
                               static_cast<rlim_t>(limits.fileSizeBytes)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(kLimitFailed);
        }
        ::_exit(body());
    }
    int status = 0;
    // A signal handled in the parent interrupts the wait; giving up then would leave the child
    // unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kLimitFailed)
        return -1;
    return WEXITSTATUS(status);
}
