#pragma once
// The yardstick of the reader benchmarks: a pseudo-terminal's master written in 4096-byte
// blocks by one thread while the slave is read raw, with nothing else in the way.

#include "bench/PortThroughput.h"
#include "tests/support/CPtyPair.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

inline constexpr std::size_t kPtyWriteBlock = 4096;

// Writes total bytes of fill into the master in blocks, as a fast device would.
inline std::thread StartPtyWriter(CPtyPair& pty, std::size_t total, char fill = 'k')
{
    return std::thread([&pty, total, fill] {
        const std::string block(kPtyWriteBlock, fill);
        for (std::size_t sent = 0; sent < total; sent += kPtyWriteBlock)
            pty.MasterWrite(block.data(), block.size());
    });
}

inline void MeasureRawPtyThroughput(benchmark::State& state, std::size_t bytesPerIteration)
{
    CPtyPair pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    MeasureRawReads(state, fd, bytesPerIteration,
                    [&] { return StartPtyWriter(pty, bytesPerIteration); });
    ::close(fd);
}
