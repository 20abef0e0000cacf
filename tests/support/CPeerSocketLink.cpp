// In AfterPurge mode the master is in packet mode (TIOCPKT): every read brings either data or
// a status byte, and TIOCPKT_FLUSHREAD in the status tells that the slave's input was purged.
#include "tests/support/CPeerSocketLink.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// F_SETFL replaces all the status flags, so the present ones are read first and kept.
bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetPacketMode(int fd, bool on)
{
    int value = on ? 1 : 0;
    return ::ioctl(fd, TIOCPKT, &value) == 0;
}

} // namespace

// The thread starts last, once every descriptor it uses is ready. An early return leaves it
// unstarted, which is what IsValid() reports, and the destructor closes whatever was already
// stored in the members.
CPeerSocketLink::CPeerSocketLink(int masterFd, EPeerReplies replies)
    : m_masterFd(masterFd), m_replies(replies)
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_peerFd = fds[0];
    m_linkFd = fds[1];
    // The thread must never block in a read or a write: ReadTerminal reads until nothing is left,
    // and WriteAll waits in a poll that also watches the stop pipe.
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0 || !SetNonBlocking(m_linkFd) ||
        !SetNonBlocking(m_masterFd))
        return;
    if (m_replies == EPeerReplies::AfterPurge && !SetPacketMode(m_masterFd, true))
        return;
    m_thread = std::thread([this] { Run(); });
}

CPeerSocketLink::~CPeerSocketLink()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        // Nobody reads this byte, so the pipe stays readable and each later poll sees it: a
        // WriteAll that is waiting gives up first, then Run leaves its loop.
        while (::write(m_stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    // Only after the join, because ReadTerminal takes the first byte of each read as the packet's
    // type.
    if (m_replies == EPeerReplies::AfterPurge)
        SetPacketMode(m_masterFd, false);
    for (const int fd : {m_peerFd, m_linkFd, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            ::close(fd);
}

void CPeerSocketLink::ClosePeerFd()
{
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    // Keeps the destructor from closing the same number again, which may belong to another file by
    // then.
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
        // A plain write to a socket whose other end is closed would raise SIGPIPE and end the test
        // program. The master is no socket, so send() cannot be used on it.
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
        // Sleeps without a time limit until fd takes more or a stop is asked; a stop wins even
        // when fd is writable too.
        pollfd items[2] = {{fd, POLLOUT, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(items, 2, -1) > 0 && items[1].revents != 0)
            return false;
    }
    return true;
}

void CPeerSocketLink::ReadTerminal(bool& peerGone, bool& wrote, bool& purged)
{
    const bool packets = m_replies == EPeerReplies::AfterPurge;
    char buffer[65536];
    // A status byte is read ahead of data written before it, so the whole batch is looked at.
    for (;;) {
        const long count = ::read(m_masterFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Nothing left to read, end of file and an error all end the batch alike.
        if (count <= 0)
            return;
        const char* data = buffer;
        long dataCount = count;
        if (packets) {
            // A status packet carries no data. In a data packet the type byte is stripped: a read
            // of 5 bytes brings 4 for the peer.
            if (buffer[0] != TIOCPKT_DATA) {
                purged = purged || (buffer[0] & TIOCPKT_FLUSHREAD) != 0;
                continue;
            }
            ++data;
            --dataCount;
        }
        wrote = wrote || dataCount > 0;
        // Without a peer the data is still read and dropped, so that the program on the slave does
        // not block on a full terminal.
        if (dataCount > 0 && !peerGone)
            peerGone = !WriteAll(m_linkFd, data, dataCount);
        if (!packets)
            return;
    }
}

void CPeerSocketLink::Run()
{
    bool peerGone = false;
    // The peer's answer waits for the terminal's purge until holdUntil.
    bool holding = false;
    Clock::time_point holdUntil;
    char buffer[65536];
    while (!StopAsked()) {
        int timeoutMs = -1;
        if (holding) {
            // Rounded up, so that the hold does not end early: 0.4 ms left gives a wait of 1 ms,
            // where rounding down would give 0 and release the answer.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(holdUntil - Clock::now()).count();
            holding = left > 0;
            timeoutMs = holding ? static_cast<int>(left) : -1;
        }
        pollfd items[3] = {
            {m_masterFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}, {m_linkFd, POLLIN, 0}};
        // During a hold the peer's socket is left out, as an answer waiting there would wake the
        // poll at once, again and again. Its revents then stays 0, so the answer is copied in a
        // later round.
        const int ready = ::poll(items, peerGone || holding ? 2 : 3, timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        // A timeout goes round again to end the hold at the top; a stop goes round to the loop's
        // condition.
        if (ready <= 0 || items[1].revents != 0)
            continue;
        if (items[0].revents != 0) {
            bool wrote = false;
            bool purged = false;
            ReadTerminal(peerGone, wrote, purged);
            // A purge in the batch wins over data in it, whichever was read first. Data without a
            // purge starts the hold anew, so the time counts from the latest write.
            if (purged) {
                holding = false;
            } else if (wrote && m_replies == EPeerReplies::AfterPurge) {
                holding = true;
                holdUntil = Clock::now() + std::chrono::milliseconds(kReplyHoldMs);
            }
        }
        if (!peerGone && !holding && items[2].revents != 0) {
            const long count = ::read(m_linkFd, buffer, sizeof buffer);
            // A read of 0 means that all copies of the peer's end are closed. The socket is not
            // polled after that, since it would report the hang-up without end.
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
                peerGone = true;
            else if (count > 0)
                WriteAll(m_masterFd, buffer, count);
        }
    }
}
