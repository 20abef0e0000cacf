// Throughput of the serial reader against a raw read of the same pseudo-terminal, the
// allocations the reader makes per block, and the cost of an open idle port.
#include "bench/IdleCpu.h"
#include "platform/serial/CTermiosDevice.h"
#include "platform/serial/SerialDeviceFactory.h"
#include "platform/sys/CEvent.h"
#include "portlib/CDcb.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CPtyPair.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kBytesPerIteration = 8 << 20;

// Writes kBytesPerIteration into the master in blocks, as a fast device would.
std::thread StartWriter(CPtyPair& pty)
{
    return std::thread([&pty] {
        static const std::string block(kBlock, 'k');
        for (std::size_t sent = 0; sent < kBytesPerIteration; sent += kBlock)
            pty.MasterWrite(block.data(), block.size());
    });
}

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

// A serial port as a manager holds it, reading the pseudo-terminal into a counting sink.
struct CBenchPort {
    CBenchPort()
    {
        threadMan.SetPort(&port);
        port.SetThreadMan(&threadMan);
    }
    ~CBenchPort()
    {
        port.Close();
        threadMan.SetPort(nullptr);
    }
    bool Open() { return port.Open(pty.SlavePath(), &callback, kBlock, nullptr, 0); }

    CPtyPair pty;
    CDcb owner;
    CThreadMan threadMan;
    CPortCom port{&owner};
    CCountingSink sink;
    TPortDataFunctor<CCountingSink> callback{&CCountingSink::OnData, &sink};
};

void BM_RawPtyThroughput(benchmark::State& state)
{
    CPtyPair pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    unsigned char buffer[kBlock];
    long long reads = 0;
    for (auto _ : state) {
        std::thread writer = StartWriter(pty);
        std::size_t received = 0;
        while (received < kBytesPerIteration) {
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    state.counters["bytes_per_block"] =
        static_cast<double>(state.iterations() * kBytesPerIteration) / static_cast<double>(reads);
}
BENCHMARK(BM_RawPtyThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SerialReaderThroughput(benchmark::State& state)
{
    CBenchPort bench;
    CCountingSink& sink = bench.sink;
    if (!bench.Open()) {
        state.SkipWithError("the port did not open");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        sink.Expect(sink.m_received + kBytesPerIteration);
        const long long before = AllocationCount();
        std::thread writer = StartWriter(bench.pty);
        sink.m_done.Wait(60000);
        writer.join();
        // The writer thread's own start is not the reader's doing.
        allocations += AllocationCount() - before - 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    state.counters["bytes_per_block"] =
        static_cast<double>(sink.m_received.load()) / static_cast<double>(sink.m_blocks.load());
    state.counters["allocations_per_block"] =
        static_cast<double>(std::max(0LL, allocations)) / static_cast<double>(sink.m_blocks.load());
}
BENCHMARK(BM_SerialReaderThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// A device with modem lines and counters that never change: the reader samples them, as it
// does on a real UART.
class CSampledDevice : public CTermiosDevice {
protected:
    ELineQuery QueryModemLines(std::uint32_t& status) override
    {
        status = 0;
        return ELineQuery::Done;
    }
    ELineQuery QueryLineCounts(CLineCounts& counts) override
    {
        counts = {};
        return ELineQuery::Done;
    }
};

// CPU time an open port takes while nothing arrives (10000 us/s is 1% of a core): arg 0 a
// pseudo-terminal (nothing to sample), arg 1 a device whose line state is sampled.
void BM_IdlePortCpu(benchmark::State& state)
{
    if (state.range(0) == 1)
        SetSerialDeviceMaker([] { return std::make_unique<CSampledDevice>(); });
    {
        CBenchPort bench;
        bench.Open();
        MeasureIdleCpu(state);
    }
    SetSerialDeviceMaker({});
}
BENCHMARK(BM_IdlePortCpu)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
