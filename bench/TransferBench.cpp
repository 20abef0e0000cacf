// File transfers through Kob3 against the same lrzsz programs over a plain pty pair: a
// 4 MiB ZMODEM and a 1 MiB YMODEM send. Through Kob3 the sender runs on the terminal's port
// (CFileTransfer on an open CPortMan); plain, it runs on the pty slave itself, with the same
// arguments. The receiver is on the master's side through a socket pair in both (CPeerSocketLink.h
// tells why). Timed from the start to the sender's end with the file complete at the receiver. Run
// with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the
// machine's load falls on both alike.
#include "platform/devices/VirtualPorts.h"
#include "platform/settings/CSettingsStore.h"
#include "platform/sys/CChildProcess.h"
#include "portlib/CFileTransfer.h"
#include "portlib/CPortList.h"
#include "portlib/CPortMan.h"
#include "portlib/CPortMessageReceiver.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CPeerSocketLink.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Upper limit on one transfer. Both polling loops compare it with the time since the start, so a
// stalled transfer ends in a reported error and not in an endless loop.
constexpr auto kBound = std::chrono::seconds(120);

// Drops data and events alike, so the figure for the port holds no cost of showing or storing what
// arrives.
class CNullReceiver final : public CPortMessageReceiver {
public:
    void SendData(unsigned, const unsigned char*, unsigned) override {}
    void PostEvent(unsigned, std::uint32_t, std::uint32_t) override {}
};

// Built once per benchmark function, before its timed loop. Member order matters: folder comes
// first because the other paths derive from it, link needs portFolder, and list is constructed
// from source and settings.
struct CBench {
    explicit CBench(std::size_t size)
        : portFolder(folder.File("ports")), settings(folder.File("user.ini")),
          list(source, settings)
    {
        ::mkdir(portFolder.c_str(), 0700);
        settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {portFolder + "/*"});
        fs::create_directories(sendDir);
        fs::create_directories(receiveDir);
        // The fixed seed gives equal sizes equal contents, so both ways of sending carry the same
        // bytes. Control characters occur among them as well.
        std::mt19937 generator(3);
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(generator() & 0xff);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a sender opens it.
        std::ofstream(sendDir / "data.bin", std::ios::binary) << bytes;
    }

    bool Received(std::size_t size) const
    {
        // With an error code, a missing file gives false and no exception. Only the size is
        // compared, not the content.
        std::error_code error;
        return fs::file_size(receiveDir / "data.bin", error) == size && !error;
    }

    CTempDir folder;
    std::string portFolder;
    std::string link = portFolder + "/ttyV0";
    CSettingsStore settings;
    CFakeDeviceSource source;
    CPortList list;
    CNullReceiver receiver;
    fs::path sendDir = fs::path(folder.Path()) / "send";
    fs::path receiveDir = fs::path(folder.Path()) / "receive";
};

bool StartReceiver(CChildProcess& peer, CPeerSocketLink& link, ETransferProtocol protocol,
                   const fs::path& dir)
{
    if (!link.IsValid() ||
        !peer.Start({CFileTransfer::ReceiveProgram(protocol)}, link.PeerFd(), dir.string()))
        return false;
    // The started program has its own copy of this descriptor. While this process kept one open
    // too, the receiver's exit would not show as end of file on the other end of the socket pair.
    link.ClosePeerFd();
    return true;
}

void MakeRaw(int fd)
{
    // A new pseudo-terminal echoes, collects lines and translates line ends, which would corrupt
    // binary data. If the attributes can't be read, they stay as they are.
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
}

void BM_PlainPty(benchmark::State& state, ETransferProtocol protocol)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    CBench bench(size);
    for (auto _ : state) {
        // A file left from the round before has the right size and would make Received true for a
        // failed transfer.
        fs::remove_all(bench.receiveDir);
        fs::create_directories(bench.receiveDir);
        CPtyPair pty;
        MakeRaw(pty.SlaveFd());
        CPeerSocketLink link(pty.MasterFd());
        CChildProcess receiver;
        CChildProcess sender;
        const auto start = Clock::now();
        if (!StartReceiver(receiver, link, protocol, bench.receiveDir) ||
            !sender.Start(CFileTransfer::SendCommand(protocol, {"data.bin"}), pty.SlaveFd(),
                          bench.sendDir.string())) {
            state.SkipWithError("could not start the programs");
            return;
        }
        // Its standard error is read as often as the transfer's is.
        while (!sender.Poll(1) && Clock::now() - start < kBound)
            sender.ReadError();
        // HasEnded is false when the loop stopped at kBound, and is tested first so that the exit
        // status is asked only of an ended program.
        if (!sender.HasEnded() || sender.ExitStatus() != 0 || !bench.Received(size)) {
            state.SkipWithError("the plain transfer failed");
            return;
        }
        // Taken before the receiver is stopped, so its shutdown is not in the figure.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        receiver.Terminate();
        receiver.Poll(-1);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ThroughKob3(benchmark::State& state, ETransferProtocol protocol)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    CBench bench(size);
    for (auto _ : state) {
        fs::remove_all(bench.receiveDir);
        fs::create_directories(bench.receiveDir);
        // Each round has a new pseudo-terminal, while the link keeps one port name for it. The old
        // link goes first because symlink fails on an existing path; in the first round there is
        // none and unlink just fails.
        CPtyPair pty;
        ::unlink(bench.link.c_str());
        ::symlink(pty.SlavePath().c_str(), bench.link.c_str());
        CPortMan portMan(&bench.receiver, CPortMan::kTermEventMessage, 1, true, bench.list,
                         bench.source, bench.settings);
        // A pseudo-terminal does not pace data by this rate. On a real line, at ten bits a byte, 4
        // MiB would take about 364 seconds, well past kBound.
        portMan.m_dcb.baudRate = 115200;
        if (!portMan.OpenPort(bench.link, nullptr, 4096)) {
            state.SkipWithError("could not open the port");
            return;
        }
        CPeerSocketLink link(pty.MasterFd());
        CChildProcess receiver;
        CFileTransfer transfer(portMan);
        const auto start = Clock::now();
        if (!StartReceiver(receiver, link, protocol, bench.receiveDir) ||
            !transfer.StartSend(protocol, {(bench.sendDir / "data.bin").string()})) {
            state.SkipWithError("could not start the transfer");
            return;
        }
        while (!transfer.Poll(1) && Clock::now() - start < kBound) {
        }
        // IsRunning is still true when the loop stopped at kBound; the size check then confirms
        // the result at the receiver's side.
        if (transfer.IsRunning() || !transfer.Succeeded() || !bench.Received(size)) {
            state.SkipWithError("the transfer through Kob3 failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        receiver.Terminate();
        receiver.Poll(-1);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Five transfers of size bytes, timed by hand from the start to the end.
template <std::int64_t kSize>
void Transfers(benchmark::internal::Benchmark* benchmark)
{
    // Manual time makes the library use the values given to SetIterationTime, so clearing folders
    // and opening the port stay out. The size is a template parameter because Apply takes a
    // function whose only argument is the benchmark.
    benchmark->Arg(kSize)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_PlainPty, Zmodem, ETransferProtocol::Zmodem)->Apply(Transfers<4 << 20>);
BENCHMARK_CAPTURE(BM_ThroughKob3, Zmodem, ETransferProtocol::Zmodem)->Apply(Transfers<4 << 20>);
// 1 << 20 is 1048576 bytes, a quarter of the ZMODEM size, so compare the two protocols by bytes
// per second and not by time.
BENCHMARK_CAPTURE(BM_PlainPty, Ymodem, ETransferProtocol::Ymodem)->Apply(Transfers<1 << 20>);
BENCHMARK_CAPTURE(BM_ThroughKob3, Ymodem, ETransferProtocol::Ymodem)->Apply(Transfers<1 << 20>);

} // namespace
