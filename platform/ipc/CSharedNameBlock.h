#pragma once
// A small block of shared memory that the user's programs share by name (POSIX shared memory
// under /dev/shm). The name carries the user's id, since /dev/shm is shared by all users; the
// block is created readable and writable by its owner only, and a block that another user
// owns, or that group or others may open, is refused.
//
// The block is read and written with pread and pwrite rather than mapped: a block that
// another program shortens can then never be read past its end.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <string>

class CSharedNameBlock {
public:
    enum class EError {
        None,
        CannotOpen,   // the system refused to open or create it (errno in GetErrno)
        NotOwned,     // another user owns it
        OpenToOthers, // group or others may open it
        CannotGrow,   // it is too small and could not be grown
    };

    CSharedNameBlock() = default;
    CSharedNameBlock(const CSharedNameBlock&) = delete;
    CSharedNameBlock& operator=(const CSharedNameBlock&) = delete;

    // Opens, or creates with mode 0600, the block baseName + "-" + the user's id (baseName
    // begins with "/"), and grows it to size bytes when it is shorter. Never unlinked: programs
    // that run would otherwise go on with a block that nobody else finds.
    bool Open(const std::string& baseName, std::size_t size);
    bool IsOpen() const { return m_fd.IsValid(); }
    EError GetError() const { return m_error; }
    int GetErrno() const { return m_errno; }
    // The full name the block has (or would have had) in /dev/shm.
    const std::string& GetName() const { return m_name; }

    // The text up to the first zero byte, or all of the block when it has none; what the
    // block holds now, which may be less than its size.
    std::string ReadText() const;
    // The text and a zero after it, the rest of the block zeros; false when it does not fit
    // or the write failed.
    bool WriteText(const std::string& text);

    // An exclusive lock on the block among those who lock it (flock); false when another
    // holds it or the block is not open.
    bool TryLock();
    void Unlock();

private:
    bool Fail(EError error, int errnoValue);

    CUniqueFd m_fd;
    std::size_t m_size = 0;
    std::string m_name;
    EError m_error = EError::None;
    int m_errno = 0;
};
