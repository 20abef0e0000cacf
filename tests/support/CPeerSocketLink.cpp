#include "tests/support/CPeerSocketLink.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

CPeerSocketLink::CPeerSocketLink(int masterFd) : m_masterFd(masterFd)
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_peerFd = fds[0];
    m_linkFd = fds[1];
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0 || !SetNonBlocking(m_linkFd) ||
        !SetNonBlocking(m_masterFd))
        return;
    m_thread = std::thread([this] { Run(); });
}

CPeerSocketLink::~CPeerSocketLink()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        while (::write(m_stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (const int fd : {m_peerFd, m_linkFd, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            ::close(fd);
}

void CPeerSocketLink::ClosePeerFd()
{
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    m_peerFd = -1;
}

bool CPeerSocketLink::StopAsked() const
{
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

bool CPeerSocketLink::WriteAll(int fd, const char* bytes, long count)
{
    while (count > 0) {
        const long written = fd == m_linkFd
                                 ? ::send(fd, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL)
                                 : ::write(fd, bytes, static_cast<std::size_t>(count));
        if (written > 0) {
            bytes += written;
            count -= written;
            continue;
        }
        if (written < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        pollfd items[2] = {{fd, POLLOUT, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(items, 2, -1) > 0 && items[1].revents != 0)
            return false;
    }
    return true;
}

void CPeerSocketLink::Run()
{
    bool peerGone = false;
    char buffer[65536];
    while (!StopAsked()) {
        pollfd items[3] = {
            {m_masterFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}, {m_linkFd, POLLIN, 0}};
        const int ready = ::poll(items, peerGone ? 2 : 3, -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0 || items[1].revents != 0)
            continue;
        if (items[0].revents != 0) {
            const long count = ::read(m_masterFd, buffer, sizeof buffer);
            if (count > 0 && !peerGone)
                peerGone = !WriteAll(m_linkFd, buffer, count);
        }
        if (!peerGone && items[2].revents != 0) {
            const long count = ::read(m_linkFd, buffer, sizeof buffer);
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
                peerGone = true;
            else if (count > 0)
                WriteAll(m_masterFd, buffer, count);
        }
    }
}
