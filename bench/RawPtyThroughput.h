#pragma once
// The yardstick of the reader benchmarks: a pseudo-terminal's master written in 4096-byte
// blocks by one thread while the slave is read raw, with nothing else in the way.

#include "tests/support/CPtyPair.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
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
    unsigned char buffer[kPtyWriteBlock];
    long long reads = 0;
    for (auto _ : state) {
        std::thread writer = StartPtyWriter(pty, bytesPerIteration);
        std::size_t received = 0;
        while (received < bytesPerIteration) {
            pollfd item{fd, POLLIN, 0};
            ::poll(&item, 1, 1000);
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                ++reads;
            }
        }
        writer.join();
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    state.counters["bytes_per_block"] =
        static_cast<double>(state.iterations() * bytesPerIteration) / static_cast<double>(reads);
}
