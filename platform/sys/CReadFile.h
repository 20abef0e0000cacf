#pragma once
// Reads one of the program's own files (terminal logs, string files) from a path the user chose:
// only a regular file is read, and opening never waits, so a FIFO or a device chosen by mistake
// is refused at once instead of giving whatever it happens to hold.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CReadFile {
public:
    CReadFile() = default;

    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    // Follows a symbolic link as every open does. A file that is not a regular one is refused:
    // EISDIR for a folder, EINVAL for anything else (a FIFO, a device, a socket). False with
    // LastError() when the file is refused or cannot be opened.
    bool Open(const std::string& path);
    // The file's size when it was opened.
    std::uint64_t Size() const { return m_size; }
    // Reads until size bytes are in or the file ends; read tells how many arrived, also when a
    // later part of the read failed. False with LastError().
    bool Read(void* buffer, std::size_t size, std::size_t& read);
    // The next Read starts at offset bytes from the file's start.
    bool Seek(std::uint64_t offset);

    // The errno of the failed call.
    int LastError() const { return m_lastError; }

private:
    bool Fail(int error);

    CUniqueFd m_file;
    std::uint64_t m_size = 0;
    int m_lastError = 0;
};
