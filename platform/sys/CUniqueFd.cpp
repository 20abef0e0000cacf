// Closing side of CUniqueFd, kept out of the header so that no OS header leaks.
#include "platform/sys/CUniqueFd.h"

#include <unistd.h>

void CUniqueFd::Reset(int fd) noexcept
{
    const int old = std::exchange(m_fd, fd);
    // Linux releases the descriptor even when close() reports EINTR, so it is never retried.
    if (old >= 0)
        ::close(old);
}
