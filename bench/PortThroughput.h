#pragma once
// What the port throughput benchmarks share: a data callback that counts what a port's reader
// delivers, and the two measurements side by side, a raw non-blocking reader of a descriptor
// and a port's reader into the counting callback.

#include "platform/sys/CEvent.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <thread>
#include <unistd.h>

class CCountingSink {
public:
    bool OnData(const unsigned char*, unsigned count)
    {
        m_blocks.fetch_add(1, std::memory_order_relaxed);
        if (m_received.fetch_add(count, std::memory_order_relaxed) + count >= m_target.load())
            m_done.Set();
        return true;
    }
    void Expect(std::size_t total)
    {
        m_done.Reset();
        m_target = total;
    }

    std::atomic<std::size_t> m_received{0};
    std::atomic<long long> m_blocks{0};
    std::atomic<std::size_t> m_target{0};
    CEvent m_done;
};

// Reads the non-blocking descriptor in blocks of 4096 until bytesPerIteration came, once per
// iteration, while the thread that startWriter returns writes them.
template <typename StartWriter>
void MeasureRawReads(benchmark::State& state, int fd, std::size_t bytesPerIteration,
                     StartWriter startWriter)
{
    unsigned char buffer[4096];
    long long reads = 0;
    for (auto _ : state) {
        std::thread writer = startWriter();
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
    const auto total = static_cast<double>(state.iterations() * bytesPerIteration);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["bytes_per_block"] = total / static_cast<double>(std::max(1LL, reads));
}

// Waits, once per iteration, until a port's reader delivered bytesPerIteration into the sink,
// while the thread that startWriter returns writes them; counts the allocations per block.
template <typename StartWriter>
void MeasurePortReads(benchmark::State& state, CCountingSink& sink, std::size_t bytesPerIteration,
                      StartWriter startWriter)
{
    long long allocations = 0;
    for (auto _ : state) {
        sink.Expect(sink.m_received + bytesPerIteration);
        const long long before = AllocationCount();
        std::thread writer = startWriter();
        sink.m_done.Wait(60000);
        writer.join();
        // The writer thread's own start is not the reader's doing.
        allocations += AllocationCount() - before - 1;
    }
    const auto blocks = static_cast<double>(std::max(1LL, sink.m_blocks.load()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
    state.counters["bytes_per_block"] = static_cast<double>(sink.m_received.load()) / blocks;
    state.counters["allocations_per_block"] =
        static_cast<double>(std::max(0LL, allocations)) / blocks;
}
