#pragma once
// A connected pair of local stream sockets: one end for a child program's standard input and
// output, the other read and written here. Unlike a pseudo-terminal it has no line settings
// and nothing a program's flush could throw away.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>

class CStreamPair {
public:
    // False when the pair could not be made; LastError() tells why.
    bool Open();
    bool IsOpen() const { return m_ownEnd.IsValid(); }
    // The child's end, until CloseChildEnd (once the child has its copy).
    int ChildFd() const { return m_childEnd.Get(); }
    void CloseChildEnd() { m_childEnd.Reset(); }
    // Our end, for a wait on it.
    int OwnFd() const { return m_ownEnd.Get(); }
    // What the child sent, at most size bytes, waiting for some: the count, 0 once the child's
    // end is closed everywhere, -1 on an error.
    long Read(void* buffer, std::size_t size);
    // Writes all bytes, waiting while the child does not read; false once it is gone.
    bool WriteAll(const void* data, std::size_t count);
    int LastError() const { return m_lastError; }

private:
    CUniqueFd m_ownEnd;
    CUniqueFd m_childEnd;
    int m_lastError = 0;
};
