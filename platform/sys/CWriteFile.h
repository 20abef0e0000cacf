#pragma once
// A file that the program writes as it goes (a capture of received data): created or emptied
// on open, written from one thread. Neither the open nor a write ever waits for a reader: a
// FIFO that nobody reads is refused at once, and a FIFO or device that stops taking data makes
// a write wait only until the caller's stop event is set.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <string>

class CEvent;

class CWriteFile {
public:
    CWriteFile() = default;

    CWriteFile(const CWriteFile&) = delete;
    CWriteFile& operator=(const CWriteFile&) = delete;

    // Creates the file (mode 0666 less the umask) or empties the one there. A folder is refused
    // with EISDIR, a FIFO without a reader with ENXIO. False with LastError().
    bool Open(const std::string& path);
    // Writes every byte, waiting for a file that takes no more for now until stop is set
    // (then ECANCELED). False with LastError(); what was written before stays.
    bool Write(const void* data, std::size_t size, const CEvent& stop);
    // Closes the file; the error of the close, as a failed last write, is kept.
    bool Close();
    bool IsOpen() const { return m_file.IsValid(); }

    // The errno of the failed call.
    int LastError() const { return m_lastError; }

private:
    bool Fail(int error);

    CUniqueFd m_file;
    int m_lastError = 0;
};
