// Open and whole, interruptible writes behind CWriteFile.
#include "platform/sys/CWriteFile.h"

#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"

#include <array>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool CWriteFile::Open(const std::string& path)
{
    // The previous file is closed even if the new open fails, and clearing the error makes a later
    // Close() report on the new file alone.
    m_file.Reset();
    m_lastError = 0;
    // Non-blocking: opening a FIFO for writing would otherwise wait for a reader.
    CUniqueFd file(::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file)
        return Fail(errno);
    // The checks run on the local descriptor; a failure here returns with m_file still empty, and
    // CUniqueFd closes the rejected file.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return Fail(errno);
    if (S_ISDIR(info.st_mode))
        return Fail(EISDIR);
    m_file = std::move(file);
    return true;
}

bool CWriteFile::Write(const void* data, std::size_t size, const CEvent& stop)
{
    if (!m_file)
        return Fail(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    // One write() may take only part of the data: of 10 bytes with 4 taken, the next round passes
    // bytes + 4 and a length of 6. A size of 0 succeeds without a call.
    while (written < size) {
        const ssize_t done = ::write(m_file.Get(), bytes + written, size - written);
        if (done >= 0) {
            written += static_cast<std::size_t>(done);
            continue;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            return Fail(error);
        // The stop event comes first because WaitForAny reports the lowest ready index, so a set
        // stop wins over a file that is writable again.
        const std::array items{CWaitItem::Of(stop), CWaitItem::Writable(m_file.Get())};
        const CWaitResult waited = WaitForAny(items, -1);
        if (waited.outcome == EWaitOutcome::Failed)
            return Fail(waited.error);
        if (waited.index == 0)
            return Fail(ECANCELED);
        // A reader that went away makes the next write fail with EPIPE.
    }
    return true;
}

bool CWriteFile::Close()
{
    if (!m_file)
        return m_lastError == 0;
    // Ownership goes before the close: Linux frees the descriptor even when close() reports EINTR,
    // and a second close could hit a number already reused elsewhere.
    const int fd = m_file.Release();
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(errno);
    return m_lastError == 0;
}

bool CWriteFile::Fail(int error)
{
    m_lastError = error;
    return false;
}
