/*
 * Turns the results of read and write into a byte count, 0 for "not now" or -1 with an error,
 * restarting calls that a signal interrupted.
 */
#include "platform/serial/TtyIo.h"

#include <cerrno>
#include <unistd.h>

long ReadTty(int fd, void* buffer, std::size_t count, int& error)
{
    // Leaves early because a zero-byte read returns 0, which the loop below would report as a
    // hang-up.
    if (count == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, count);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0) {
            error = EIO;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        error = errno;
        return -1;
    }
}

long WriteTty(int fd, const void* data, std::size_t count, int& error)
{
    if (count == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::write(fd, data, count);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        error = errno;
        return -1;
    }
}
