// socketpair(AF_UNIX, SOCK_STREAM), blocking, close-on-exec; sends never raise SIGPIPE.
#include "platform/sys/CStreamPair.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

// Makes the socket pair and moves bytes over the own end, repeating calls that a signal
// interrupted and keeping the errno of a failure. The caller must close the child's end here once
// the child has its copy, or Read never sees the stream end.
bool CStreamPair::Open()
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        m_lastError = errno;
        return false;
    }
    m_ownEnd.Reset(fds[0]);
    m_childEnd.Reset(fds[1]);
    return true;
}

long CStreamPair::Read(void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::recv(m_ownEnd.Get(), buffer, size, 0);
        if (count >= 0)
            return static_cast<long>(count);
        if (errno != EINTR) {
            m_lastError = errno;
            return -1;
        }
    }
}

bool CStreamPair::WriteAll(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t written = ::send(m_ownEnd.Get(), bytes, count, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_lastError = errno;
            return false;
        }
        // A send may take only part: after 100 of 300 bytes, the loop goes on with the other 200.
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}
