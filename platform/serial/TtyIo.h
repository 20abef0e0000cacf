#pragma once
// Reads and writes on a non-blocking tty descriptor, shared by the serial device and the
// pseudo-terminal's master side.

#include <cstddef>

// The bytes read, 0 when none are there now, -1 with error set on a failure; end of file (the
// other side hung up) fails with EIO.
long ReadTty(int fd, void* buffer, std::size_t count, int& error);
// The bytes written, 0 when the driver takes none now, -1 with error set on a failure.
long WriteTty(int fd, const void* data, std::size_t count, int& error);
