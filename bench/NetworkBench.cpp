// Throughput of the TCP port's reader against a raw socket reader of the same kind of local
// connection, the allocations it makes per block, and the cost of an idle network port.
#include "platform/sys/CEvent.h"
#include "portlib/CDcb.h"
#include "portlib/CPortTcp.h"
#include "portlib/CThreadMan.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CTcpTestPeer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Used both as the raw reader's buffer size and as the block size passed to the port's Open, so
// that the two throughput results stay comparable. Change it for both or for neither.
constexpr std::size_t kBlock = 4096;
// 64 MiB, or 67108864 bytes. It has to stay a multiple of the writer's 65536-byte block: 1024
// sends then give exactly this amount, and no surplus bytes run into the next iteration.
constexpr std::size_t kBytesPerIteration = 64 << 20;

// The peer writes kBytesPerIteration in blocks, as a fast device server would.
std::thread StartWriter(CTcpTestPeer& peer)
{
    // The thread holds the peer by reference, so the caller must join it before the peer is
    // destroyed.
    return std::thread([&peer] {
        // Built on the first call only; later iterations reuse it and add no allocation of this
        // size to the count.
        static const std::string block(kBlock * 16, 'k');
        for (std::size_t sent = 0; sent < kBytesPerIteration; sent += block.size())
            peer.Send(block);
    });
}

// Shared between the thread that delivers data and the benchmark thread: OnData adds up totals and
// signals m_done, while the benchmark sets a target through Expect and waits.
class CCountingSink {
public:
    bool OnData(const unsigned char*, unsigned count)
    {
        m_blocks.fetch_add(1, std::memory_order_relaxed);
        // fetch_add returns the total before this block, hence the second "+ count". With a target
        // of 67108864, a block of 4096 arriving at 67104768 reaches it exactly and sets the event.
        if (m_received.fetch_add(count, std::memory_order_relaxed) + count >= m_target.load())
            m_done.Set();
        return true;
    }
    void Expect(std::size_t total)
    {
        // Call this only while no data is flowing. Until m_target is replaced, a further block
        // still satisfies the old target and would set the event again, ending the next wait
        // early.
        m_done.Reset();
        m_target = total;
    }

    // Never reset between iterations, so targets are running totals too.
    std::atomic<std::size_t> m_received{0};
    std::atomic<long long> m_blocks{0};
    std::atomic<std::size_t> m_target{0};
    CEvent m_done;
};

// Member order matters: the port is built from owner's address and the callback from sink's, so
// both must be declared first.
struct CBenchPort {
    CBenchPort()
    {
        threadMan.SetPort(&port);
        port.SetThreadMan(&threadMan);
    }
    ~CBenchPort()
    {
        // Closed here, while the callback and the sink that Open was given still exist; members
        // are destroyed only after this body.
        port.Close();
        // The port is destroyed before threadMan, being declared later, so the pointer to it is
        // cleared first.
        threadMan.SetPort(nullptr);
    }
    bool Open()
    {
        // The peer accepts only if the port's Open succeeded; true means both ends are connected.
        return port.Open(peer.Name("tcp"), &callback, kBlock, nullptr, 0) && peer.Accept();
    }

    CTcpTestPeer peer;
    CDcb owner;
    CThreadMan threadMan;
    CPortTcp port{&owner};
    CCountingSink sink;
    TPortDataFunctor<CCountingSink> callback{&CCountingSink::OnData, &sink};
};

void BM_RawSocketReader(benchmark::State& state)
{
    CTcpTestPeer peer;
    // Being non-blocking, connect may return before the connection stands; the peer's Accept below
    // is what confirms it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer.Port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (!peer.Accept()) {
        state.SkipWithError("no connection");
        ::close(fd);
        return;
    }
    unsigned char buffer[kBlock];
    long long reads = 0;
    for (auto _ : state) {
        std::thread writer = StartWriter(peer);
        std::size_t received = 0;
        while (received < kBytesPerIteration) {
            pollfd item{fd, POLLIN, 0};
            ::poll(&item, 1, 1000);
            // After a poll timeout this returns -1 at once, and the loop polls again without
            // counting a read.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                ++reads;
            }
        }
        writer.join();
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    // 16384 reads for one iteration's 64 MiB would give 4096, the most the buffer allows; smaller
    // values mean partly filled reads.
    state.counters["bytes_per_block"] =
        static_cast<double>(state.iterations() * kBytesPerIteration) / static_cast<double>(reads);
}
BENCHMARK(BM_RawSocketReader)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TcpPortThroughput(benchmark::State& state)
{
    CBenchPort bench;
    CCountingSink& sink = bench.sink;
    if (!bench.Open()) {
        state.SkipWithError("the port did not open");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        // The target builds on what has already arrived: 67108864 in the first iteration,
        // 134217728 in the second. It must be set before the writer starts.
        sink.Expect(sink.m_received + kBytesPerIteration);
        const long long before = AllocationCount();
        std::thread writer = StartWriter(bench.peer);
        sink.m_done.Wait(60000);
        writer.join();
        // The writer thread's own start is not the reader's doing.
        allocations += AllocationCount() - before - 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    state.counters["bytes_per_block"] =
        static_cast<double>(sink.m_received.load()) / static_cast<double>(sink.m_blocks.load());
    // Clamped because taking off one allocation per iteration could push the sum below zero.
    state.counters["allocations_per_block"] =
        static_cast<double>(std::max(0LL, allocations)) / static_cast<double>(sink.m_blocks.load());
}
BENCHMARK(BM_TcpPortThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    // This clock adds up the CPU time of every thread in the process, so work on the port's own
    // threads counts although the benchmark thread sleeps.
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Share of one core an open, connected network port takes while nothing arrives.
void BM_IdleTcpPortCpu(benchmark::State& state)
{
    CBenchPort bench;
    bench.Open();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu += ProcessCpuSeconds() - start;
        wall += 2;
    }
    // 0.01 s of CPU over the 2 s slept gives 0.5 percent.
    state.counters["core_percent"] = 100.0 * cpu / wall;
}
// One fixed iteration keeps the run near two seconds; otherwise the library would choose the count
// itself.
BENCHMARK(BM_IdleTcpPortCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
