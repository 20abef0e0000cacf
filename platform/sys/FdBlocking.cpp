/*
 * Switches O_NONBLOCK by reading the descriptor's status flags, changing that one bit and writing
 * them back only if they differ.
 */
#include "platform/sys/FdBlocking.h"

#include <fcntl.h>

bool SetFdNonBlocking(int fd, bool nonBlocking, bool* pWasNonBlocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    if (pWasNonBlocking)
        *pWasNonBlocking = (flags & O_NONBLOCK) != 0;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}
