// Open, type check and whole reads behind CReadFile.
#include "platform/sys/CReadFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool CReadFile::Open(const std::string& path)
{
    m_file.Reset();
    m_size = 0;
    m_lastError = 0;
    // Non-blocking, so that a FIFO without a writer cannot hang the open; a regular file reads
    // the same with or without the flag.
    CUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file)
        return Fail(errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return Fail(errno);
    if (!S_ISREG(info.st_mode))
        return Fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    m_file = std::move(file);
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool CReadFile::Read(void* buffer, std::size_t size, std::size_t& read)
{
    read = 0;
    if (!m_file)
        return Fail(EBADF);
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (read < size) {
        const ssize_t got = ::read(m_file.Get(), bytes + read, size - read);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (got == 0)
            break;
        read += static_cast<std::size_t>(got);
    }
    return true;
}

bool CReadFile::Seek(std::uint64_t offset)
{
    if (!m_file)
        return Fail(EBADF);
    if (::lseek(m_file.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        return Fail(errno);
    return true;
}

bool CReadFile::Fail(int error)
{
    m_lastError = error;
    return false;
}
