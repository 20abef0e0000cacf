// Temporary file, flush and rename behind CReplacingFile.
#include "platform/sys/CReplacingFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the link at path, described by info, may be followed. Resolving links here must not
// grant more than an open of the path would: in a folder that is sticky and writable by all
// (/tmp) another user may plant a link to a file of ours, which a save would then replace. Such
// a link is followed only when it belongs to this user or to the folder's owner.
bool MayFollowLink(const std::string& path, const struct stat& info, int& error)
{
    if (info.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) {
        error = errno;
        return false;
    }
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & kShared) != kShared || info.st_uid == folder.st_uid)
        return true;
    error = EACCES;
    return false;
}

// Follows symbolic links from path to the name of the file they end at, which need not exist
// (a dangling link names the file to be created). exists tells whether it does; then info
// describes it.
bool ResolveLinks(std::string path, std::string& resolved, struct stat& info, bool& exists,
                  int& error)
{
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (::lstat(path.c_str(), &info) != 0) {
            // A missing file (or folder on the way) is a new file; creating it tells the rest.
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            resolved = std::move(path);
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            resolved = std::move(path);
            return true;
        }
        if (!MayFollowLink(path, info, error))
            return false;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length < 0) {
            error = errno;
            return false;
        }
        if (static_cast<std::size_t>(length) == sizeof link) {
            error = ENAMETOOLONG;
            return false;
        }
        const std::string_view target(link, static_cast<std::size_t>(length));
        path = target.starts_with('/') ? std::string(target)
                                       : FolderOf(path) + "/" + std::string(target);
    }
    error = ELOOP;
    return false;
}

// The process's file mode mask. /proc shows it without changing it; umask() can only be read
// by setting it, which affects files that other threads create in between, so it is the
// fallback for a system without /proc.
mode_t CurrentUmask()
{
    constexpr std::string_view kKey = "\nUmask:";
    char text[4096];
    std::size_t size = 0;
    const CUniqueFd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    while (status && size < sizeof text) {
        const ssize_t got = ::read(status.Get(), text + size, sizeof text - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    const std::string_view shown(text, size);
    if (std::size_t at = shown.find(kKey); at != std::string_view::npos) {
        at += kKey.size();
        while (at < shown.size() && (shown[at] == '\t' || shown[at] == ' '))
            ++at;
        mode_t mask = 0;
        for (; at < shown.size() && shown[at] >= '0' && shown[at] <= '7'; ++at)
            mask = static_cast<mode_t>(mask * 8 + (shown[at] - '0'));
        return mask & 0777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

CReplacingFile::~CReplacingFile()
{
    Discard();
}

bool CReplacingFile::Open(const std::string& path)
{
    Discard();
    m_lastError = 0;
    struct stat info {};
    bool exists = false;
    int error = 0;
    if (!ResolveLinks(path, m_target, info, exists, error))
        return Fail(error);
    if (exists && S_ISDIR(info.st_mode))
        return Fail(EISDIR);
    if (exists && !S_ISREG(info.st_mode))
        return Fail(EINVAL);
    // Permission bits only: a set-user-id bit must not pass to a file of another owner.
    m_mode = exists ? info.st_mode & 0777 : 0666 & ~CurrentUmask();

    // In the target's folder, so that the rename stays on one file system.
    std::string name = FolderOf(m_target) + "/.kob3-save-XXXXXX";
    m_file.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!m_file)
        return Fail(errno);
    m_temporary = std::move(name);
    return true;
}

bool CReplacingFile::Write(const void* data, std::size_t size)
{
    if (!m_file || m_lastError != 0)
        return Fail(m_lastError != 0 ? m_lastError : EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_file.Get(), bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CReplacingFile::Commit()
{
    // After a failed write the content is incomplete: it never replaces the target.
    if (!m_file || m_lastError != 0)
        return Fail(m_lastError != 0 ? m_lastError : EBADF);
    if (::fchmod(m_file.Get(), static_cast<mode_t>(m_mode)) != 0)
        return Fail(errno);
    // Only data on the disk may take the old file's place: a crash after the rename must not
    // leave an empty file behind.
    while (::fsync(m_file.Get()) != 0) {
        if (errno != EINTR)
            return Fail(errno);
    }
    // Linux releases the descriptor also when close reports EINTR; the data is synced by then.
    if (::close(m_file.Release()) != 0 && errno != EINTR)
        return Fail(errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail(errno);
    m_temporary.clear();
    return true;
}

bool CReplacingFile::Fail(int error)
{
    m_lastError = error;
    return false;
}

void CReplacingFile::Discard()
{
    m_file.Reset();
    // Nobody is left to tell when the removal fails; the name is hidden and marks itself.
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
