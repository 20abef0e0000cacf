// The port manager and its device events: the time from a device's removal to the manager
// being off line (a virtual port through inotify or its hang-up, a USB identity through
// uevents), from its return to being open again, and what open, idle managers cost (CPU time
// and threads).
#include "bench/IdleCpu.h"
#include "platform/devices/VirtualPorts.h"
#include "platform/settings/CSettingsStore.h"
#include "portlib/CPortList.h"
#include "portlib/CPortMan.h"
#include "portlib/CPortMessageReceiver.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class CNullReceiver final : public CPortMessageReceiver {
public:
    void SendData(unsigned, const unsigned char*, unsigned) override {}
    void PostEvent(unsigned, std::uint32_t, std::uint32_t) override {}
};

void Relink(const std::string& link, const CPtyPair& pty)
{
    ::unlink(link.c_str());
    ::symlink(pty.SlavePath().c_str(), link.c_str());
}

// A manager on a virtual-port folder and a fake device source, as the terminals have it.
struct CBench {
    CBench()
        : portFolder(folder.File("ports")), settings(folder.File("user.ini")),
          list(source, settings)
    {
        ::mkdir(portFolder.c_str(), 0700);
        settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {portFolder + "/*"});
    }
    std::unique_ptr<CPortMan> Manager()
    {
        return std::make_unique<CPortMan>(&receiver, CPortMan::kTermEventMessage, 1, true, list,
                                          source, settings);
    }
    // A manager with the port open on pty under the link; null (and the benchmark skipped)
    // when it does not open.
    std::unique_ptr<CPortMan> OpenOnLink(benchmark::State& state, const CPtyPair& pty)
    {
        Relink(link, pty);
        auto portMan = Manager();
        if (portMan->OpenPort(link, nullptr, 4096))
            return portMan;
        state.SkipWithError("could not open the virtual port");
        return nullptr;
    }

    CTempDir folder;
    std::string portFolder;
    std::string link = portFolder + "/ttyV0";
    CSettingsStore settings;
    CFakeDeviceSource source;
    CPortList list;
    CNullReceiver receiver;
};

// Seconds until the state is reached; negative after 5 s.
double SecondsUntil(const CPortMan& portMan, int state, Clock::time_point from)
{
    const auto deadline = from + std::chrono::seconds(5);
    while (portMan.GetState() != state) {
        if (Clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Times each unplug until state 2; the replug between the iterations is not timed.
void TimeRemovals(benchmark::State& state, const CPortMan& portMan,
                  const std::function<void()>& unplug, const std::function<void()>& replug)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        unplug();
        const double seconds = SecondsUntil(portMan, PS_OFFLINE, start);
        if (seconds < 0) {
            state.SkipWithError("never went off line");
            return;
        }
        state.SetIterationTime(seconds);
        replug();
        if (SecondsUntil(portMan, PS_OPEN, Clock::now()) < 0) {
            state.SkipWithError("never came back");
            return;
        }
    }
}

// From unlinking a virtual port and hanging up its pseudo-terminal to state 2.
void BM_VirtualPortRemovalToOffline(benchmark::State& state)
{
    CBench bench;
    const std::string& link = bench.link;
    auto pPty = std::make_unique<CPtyPair>();
    auto portMan = bench.OpenOnLink(state, *pPty);
    if (!portMan)
        return;
    TimeRemovals(
        state, *portMan,
        [&] {
            ::unlink(link.c_str());
            pPty->CloseMaster();
        },
        [&] {
            pPty = std::make_unique<CPtyPair>();
            Relink(link, *pPty);
        });
}
BENCHMARK(BM_VirtualPortRemovalToOffline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From hanging up the pseudo-terminal of a virtual port whose link stays to state 2: the
// reader's hang-up alone takes the manager off line.
void BM_VirtualPortHangUpToOffline(benchmark::State& state)
{
    CBench bench;
    auto pPty = std::make_unique<CPtyPair>();
    auto portMan = bench.OpenOnLink(state, *pPty);
    if (!portMan)
        return;
    TimeRemovals(
        state, *portMan, [&] { pPty->CloseMaster(); },
        [&] {
            pPty = std::make_unique<CPtyPair>();
            Relink(bench.link, *pPty);
        });
}
BENCHMARK(BM_VirtualPortHangUpToOffline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From a new pseudo-terminal under the link to the port open again.
void BM_VirtualPortArrivalToOpen(benchmark::State& state)
{
    CBench bench;
    const std::string& link = bench.link;
    auto pPty = std::make_unique<CPtyPair>();
    auto portMan = bench.OpenOnLink(state, *pPty);
    if (!portMan)
        return;
    for (auto _ : state) {
        ::unlink(link.c_str());
        pPty->CloseMaster();
        if (SecondsUntil(*portMan, PS_OFFLINE, Clock::now()) < 0) {
            state.SkipWithError("never went off line");
            return;
        }
        pPty = std::make_unique<CPtyPair>();
        const auto start = Clock::now();
        ::symlink(pPty->SlavePath().c_str(), link.c_str());
        const double seconds = SecondsUntil(*portMan, PS_OPEN, start);
        if (seconds < 0) {
            state.SkipWithError("never came back");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_VirtualPortArrivalToOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From the removal uevent of a USB-serial converter to state 2.
void BM_UsbRemovalToOffline(benchmark::State& state)
{
    CBench bench;
    CPtyPair pty;
    CFakeUsb usb;
    usb.serial = "BENCH1";
    CRawDevice device = CFakeDeviceSource::UsbTty("ttyUSB3", "ftdi_sio", usb);
    device.devNode = pty.SlavePath();
    bench.source.SetDevices({device});
    auto portMan = bench.Manager();
    if (!portMan->OpenPort("ttyUSB3", nullptr, 4096)) {
        state.SkipWithError("could not open the converter");
        return;
    }
    TimeRemovals(
        state, *portMan, [&] { bench.source.Unplug(device.sysPath); },
        [&] { bench.source.Plug(device); });
}
BENCHMARK(BM_UsbRemovalToOffline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// CPU time of the process while a manager holds an open port and nothing happens: the
// reader, the worker and the notification thread must all block.
void BM_IdleOpenManagerCpu(benchmark::State& state)
{
    CBench bench;
    CPtyPair pty;
    auto portMan = bench.OpenOnLink(state, pty);
    if (!portMan)
        return;
    MeasureIdleCpu(state);
}
BENCHMARK(BM_IdleOpenManagerCpu)->Iterations(4)->UseRealTime();

// Eight terminals open on eight virtual ports, idle: the process's CPU time, and the threads
// the managers add per terminal ("threads_per_terminal") and in all ("threads_added").
void BM_IdleEightOpenManagersCpu(benchmark::State& state)
{
    constexpr int kTerminals = 8;
    CBench bench;
    const int threadsBefore = BaselineThreadCount();
    std::vector<std::unique_ptr<CPtyPair>> ptys;
    std::vector<std::unique_ptr<CPortMan>> managers;
    for (int i = 0; i < kTerminals; ++i) {
        ptys.push_back(std::make_unique<CPtyPair>());
        const std::string link = bench.portFolder + "/ttyV" + std::to_string(i + 1);
        Relink(link, *ptys.back());
        managers.push_back(bench.Manager());
        if (!managers.back()->OpenPort(link, nullptr, 4096)) {
            state.SkipWithError("could not open a virtual port");
            return;
        }
    }
    const int added = ThreadCount() - threadsBefore;
    MeasureIdleCpu(state);
    state.counters["threads_added"] = added;
    state.counters["threads_per_terminal"] = static_cast<double>(added) / kTerminals;
}
BENCHMARK(BM_IdleEightOpenManagersCpu)->Iterations(4)->UseRealTime();

} // namespace
