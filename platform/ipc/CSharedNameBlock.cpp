// The shared name block on POSIX shared memory.
#include "platform/ipc/CSharedNameBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Open finds or creates the user's block, checks its owner and mode before changing its size, and
// keeps m_fd set only if each step succeeded. Failures go through Fail, which drops the descriptor
// and records the reason. Reading, writing and locking all rest on that descriptor and return
// empty or false without it. The flock is advisory: ReadText and WriteText do not take it, so
// programs that need exclusion must call TryLock first.
bool CSharedNameBlock::Fail(EError error, int errnoValue)
{
    m_fd.Reset();
    m_error = error;
    m_errno = errnoValue;
    return false;
}

bool CSharedNameBlock::Open(const std::string& baseName, std::size_t size)
{
    m_fd.Reset();
    m_error = EError::None;
    m_errno = 0;
    m_size = size;
    m_name = baseName + "-" + std::to_string(geteuid());
    // shm_open adds O_NOFOLLOW and O_CLOEXEC.
    m_fd.Reset(shm_open(m_name.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR));
    if (!m_fd)
        return Fail(EError::CannotOpen, errno);
    struct stat status {};
    if (fstat(m_fd.Get(), &status) != 0)
        return Fail(EError::CannotOpen, errno);
    if (status.st_uid != geteuid())
        return Fail(EError::NotOwned, 0);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Fail(EError::OpenToOthers, 0);
    // A new block has length 0 and grows with zero bytes, so it reads as empty text; a longer
    // block keeps its length.
    if (static_cast<std::size_t>(status.st_size) < size &&
        ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0)
        return Fail(EError::CannotGrow, errno);
    return true;
}

std::string CSharedNameBlock::ReadText() const
{
    if (!m_fd)
        return {};
    std::vector<char> bytes(m_size);
    ssize_t got;
    do
        got = pread(m_fd.Get(), bytes.data(), bytes.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return {};
    const auto end = static_cast<std::size_t>(got);
    const void* zero = std::memchr(bytes.data(), 0, end);
    return std::string(bytes.data(), zero ? static_cast<const char*>(zero) - bytes.data() : end);
}

bool CSharedNameBlock::WriteText(const std::string& text)
{
    // One byte is kept for the closing zero: a block of 64 bytes takes at most 63 bytes of text.
    if (!m_fd || text.size() >= m_size)
        return false;
    std::vector<char> bytes(m_size, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            pwrite(m_fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool CSharedNameBlock::TryLock()
{
    return m_fd && flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

void CSharedNameBlock::Unlock()
{
    if (m_fd)
        flock(m_fd.Get(), LOCK_UN);
}
