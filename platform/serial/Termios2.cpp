// TCGETS2 / TCSETS2 with BOTHER: the rate is a number, not one of the Bnnn constants.
#include "platform/serial/Termios2.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace {

bool GetTermios2(int fd, termios2& settings, int& error)
{
    // A signal can interrupt the ioctl before it finishes; only other errors reach the caller.
    while (::ioctl(fd, TCGETS2, &settings) != 0) {
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
    return true;
}

} // namespace

bool SetBaudRate(int fd, unsigned baud, int& error)
{
    termios2 settings{};
    if (!GetTermios2(fd, settings, error))
        return false;
    // c_cflag holds the output rate code in CBAUD and the input code IBSHIFT bits higher. Both
    // must be cleared before BOTHER goes in, or old code bits would mix with it and c_ispeed and
    // c_ospeed might be ignored.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    while (::ioctl(fd, TCSETS2, &settings) != 0) {
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
    return true;
}

bool ReadBaudRate(int fd, unsigned& baud, int& error)
{
    termios2 settings{};
    if (!GetTermios2(fd, settings, error))
        return false;
    baud = settings.c_ospeed;
    return true;
}
