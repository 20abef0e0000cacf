#pragma once
// Writes a file as a whole or not at all: the content goes to a temporary file in the target's
// folder, which takes the target's place only when Commit succeeds. Until then, and after any
// failure, the file that was there stays as it was and the temporary file is removed.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <string>

class CReplacingFile {
public:
    CReplacingFile() = default;
    // Without a successful Commit the temporary file is removed and the target is untouched.
    ~CReplacingFile();

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Follows a symbolic link to the file it names, so that the link stays. A link in a sticky
    // folder that all may write is followed only when it belongs to this user or to the
    // folder's owner (else EACCES): nobody else's link may lead a save to another file. A
    // target that exists and is not a regular file is refused: EISDIR for a folder, EINVAL for
    // anything else (a FIFO, a device, a socket). False with LastError() when the target is
    // refused or the temporary file cannot be created.
    bool Open(const std::string& path);
    // Writes all of data or fails with LastError().
    bool Write(const void* data, std::size_t size);
    // Gives the file the permission bits of the one it replaces (a new file the usual 0666
    // less the umask), flushes it to the disk and renames it onto the target.
    bool Commit();

    // The errno of the failed call.
    int LastError() const { return m_lastError; }

private:
    bool Fail(int error);
    // Closes and removes the temporary file, if there is one.
    void Discard();

    CUniqueFd m_file;
    std::string m_target;
    // Empty once the temporary file is renamed or removed.
    std::string m_temporary;
    unsigned m_mode = 0;
    int m_lastError = 0;
};
