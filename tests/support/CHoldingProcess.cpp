// The holder is a forked child that opens and locks the path, reports, and waits on a pipe;
// it does nothing but async-signal-safe calls, so forking a threaded test program is safe.
#include "tests/support/CHoldingProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CHoldingProcess::CHoldingProcess(const std::string& path, const std::string& commandName)
{
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        if (!commandName.empty() && ::prctl(PR_SET_NAME, commandName.c_str()) != 0)
            ::_exit(2);
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char status = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        if (::write(ready[1], &status, 1) != 1)
            ::_exit(2);
        char byte;
        while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char status = 0;
    m_bHolding = m_pid > 0 && ::read(ready[0], &status, 1) == 1 && status == 1;
    ::close(ready[0]);
}

CHoldingProcess::~CHoldingProcess()
{
    if (m_release >= 0)
        ::close(m_release);
    if (m_pid > 0) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}
