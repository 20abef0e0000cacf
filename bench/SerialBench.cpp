// Throughput of the serial reader against a raw read of the same pseudo-terminal, the
// allocations the reader makes per block, the cost of an open idle port, and how soon a
// modem-line change reaches the event callback.
#include "bench/IdleCpu.h"
#include "bench/PortThroughput.h"
#include "bench/RawPtyThroughput.h"
#include "bench/SerialReaderBench.h"
#include "platform/serial/CommEvents.h"
#include "platform/sys/CEvent.h"
#include "portlib/CDcb.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CFakeSerialDevice.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = kSerialReadBlock;
constexpr std::size_t kBytesPerIteration = kSerialBytesPerIteration;

void BM_RawPtyThroughput(benchmark::State& state)
{
    MeasureRawPtyThroughput(state, kBytesPerIteration);
}
BENCHMARK(BM_RawPtyThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SerialReaderThroughput(benchmark::State& state)
{
    MeasureSerialReaderThroughput(state);
}
BENCHMARK(BM_SerialReaderThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

long VoluntaryContextSwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// What the idle port stands on: a pseudo-terminal (nothing to sample), or the fake device,
// whose modem lines and line counters never change, as on an idle UART, on a driver that
// cannot wait for line changes (sampled) or one that can (TIOCMIWAIT: 8250, ftdi_sio, cp210x).
enum EIdleDevice { kPseudoTerminal, kSampledUart, kWaitingUart };

// CPU time an open port takes while nothing arrives (10000 us/s is 1% of a core), the
// process's sleeps that ended per second, and the threads the open port runs (the worker, and
// the line watch where the kernel waits). For the fake also the calls into the device per
// second (each a system call on a tty, a modem-line query a USB control transfer on ftdi_sio).
void BM_IdlePortCpu(benchmark::State& state)
{
    std::optional<CFakeSerialDeviceScope> fake;
    if (state.range(0) != kPseudoTerminal) {
        fake.emplace();
        fake->State().SetKernelWait(state.range(0) == kWaitingUart);
    }
    const int threadsBefore = BaselineThreadCount();
    CBenchPort bench;
    if (!bench.Open()) {
        state.SkipWithError("the port did not open");
        return;
    }
    // The watch's thread ends at once where the driver cannot wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    state.counters["threads"] = ThreadCount() - threadsBefore;
    const long long callsBefore = fake ? fake->State().DeviceCallCount() : 0;
    const long wakeupsBefore = VoluntaryContextSwitches();
    MeasureIdleCpu(state);
    const double seconds = 0.5 * static_cast<double>(state.iterations());
    state.counters["wakeups_per_s"] =
        static_cast<double>(VoluntaryContextSwitches() - wakeupsBefore) / seconds;
    if (fake)
        state.counters["device_calls_per_s"] =
            static_cast<double>(fake->State().DeviceCallCount() - callsBefore) / seconds;
}
BENCHMARK(BM_IdlePortCpu)
    ->Arg(kPseudoTerminal)
    ->Arg(kSampledUart)
    ->Arg(kWaitingUart)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

class CEventClock {
public:
    bool OnEvent(std::uint32_t, std::uint32_t)
    {
        m_arrived.Set();
        return true;
    }

    CEvent m_arrived;
};

// From a CTS change on the fake device to the event callback, at changes spread over the
// port's idle time; mean and worst in milliseconds. Arg 0: the driver cannot wait for line
// changes (sampled), 1: it can.
void BM_CtsEventLatency(benchmark::State& state)
{
    CFakeSerialDeviceScope fake;
    fake.State().SetKernelWait(state.range(0) == 1);
    CBenchPort bench;
    CEventClock clock;
    TPortEventFunctor<CEventClock> events{&CEventClock::OnEvent, &clock};
    if (!bench.port.Open(bench.pty.SlavePath(), &bench.callback, kBlock, &events, kEvCts)) {
        state.SkipWithError("the port did not open");
        return;
    }
    double totalMs = 0;
    double worstMs = 0;
    std::uint32_t status = 0;
    int step = 0;
    for (auto _ : state) {
        // Changes fall at different points of a 50 ms cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + (step++ * 13) % 50));
        clock.m_arrived.Reset();
        status ^= kMsCtsOn;
        const auto start = std::chrono::steady_clock::now();
        fake.State().SetModemStatus(status);
        if (!clock.m_arrived.Wait(2000)) {
            state.SkipWithError("no CTS event within 2 s");
            return;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    state.counters["mean_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_CtsEventLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
