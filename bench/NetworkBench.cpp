// Throughput of the TCP port's reader against a raw socket reader of the same kind of local
// connection, the allocations it makes per block, and the cost of an idle network port.
#include "bench/PortThroughput.h"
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

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kBytesPerIteration = 64 << 20;

// The peer writes kBytesPerIteration in blocks, as a fast device server would.
std::thread StartWriter(CTcpTestPeer& peer)
{
    return std::thread([&peer] {
        static const std::string block(kBlock * 16, 'k');
        for (std::size_t sent = 0; sent < kBytesPerIteration; sent += block.size())
            peer.Send(block);
    });
}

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
    bool Open()
    {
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
    MeasureRawReads(state, fd, kBytesPerIteration, [&peer] { return StartWriter(peer); });
    ::close(fd);
}
BENCHMARK(BM_RawSocketReader)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TcpPortThroughput(benchmark::State& state)
{
    CBenchPort bench;
    if (!bench.Open()) {
        state.SkipWithError("the port did not open");
        return;
    }
    MeasurePortReads(state, bench.sink, kBytesPerIteration,
                     [&bench] { return StartWriter(bench.peer); });
}
BENCHMARK(BM_TcpPortThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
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
    state.counters["core_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleTcpPortCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
