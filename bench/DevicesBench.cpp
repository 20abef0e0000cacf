// Device enumeration and hot-plug: record building for a large fake tree, the time from a
// change to its report, and what the monitor costs while nothing happens.
#include "bench/IdleCpu.h"
#include "platform/devices/CDeviceMonitor.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::vector<CRawDevice> FakeTree(int count)
{
    std::vector<CRawDevice> devices;
    for (int i = 0; i < count; ++i) {
        CFakeUsb usb;
        usb.serial = "SN" + std::to_string(i);
        usb.product = "USB Serial Port";
        usb.portPath = "1-" + std::to_string(i / 4 + 1) + "." + std::to_string(i % 4 + 1);
        switch (i % 4) {
        case 0:
            devices.push_back(
                CFakeDeviceSource::UsbTty("ttyUSB" + std::to_string(i), "ftdi_sio", usb));
            break;
        case 1:
            devices.push_back(
                CFakeDeviceSource::UsbTty("ttyACM" + std::to_string(i), "cdc_acm", usb));
            break;
        case 2:
            devices.push_back(CFakeDeviceSource::UsbHidraw("hidraw" + std::to_string(i), usb));
            break;
        default: devices.push_back(CFakeDeviceSource::UsbBulkInterface(usb)); break;
        }
    }
    return devices;
}

// Counts reported changes and lets the benchmark wait for the next one.
class CChangeCounter {
public:
    CDeviceMonitor::CCallback Callback()
    {
        return [this](EDeviceChange, const std::string&) {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        };
    }
    bool WaitFor(long count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_count = 0;
};

void BM_EnumerateFakeTree(benchmark::State& state)
{
    CFakeDeviceSource source(FakeTree(static_cast<int>(state.range(0))));
    std::vector<CDeviceRecord> records;
    for (auto _ : state) {
        records.clear();
        source.Enumerate(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnumerateFakeTree)->Arg(200);

// From a uevent (plug, then unplug) to the report of its change.
void BM_UeventToReport(benchmark::State& state)
{
    CFakeDeviceSource source;
    CChangeCounter counter;
    CDeviceMonitor monitor(source, {}, counter.Callback());
    monitor.Start();
    CFakeUsb usb;
    usb.serial = "A1";
    const CRawDevice ftdi = CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", usb);
    long expected = 0;
    for (auto _ : state) {
        source.Plug(ftdi);
        counter.WaitFor(expected += 1);
        source.Unplug(ftdi.sysPath);
        counter.WaitFor(expected += 2);
    }
}
BENCHMARK(BM_UeventToReport)->UseRealTime();

// From creating (then removing) a link to a pseudo-terminal to the report.
void BM_LinkToReport(benchmark::State& state)
{
    CTempDir folder;
    CPtyPair pty;
    if (!pty.IsValid()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CFakeDeviceSource source;
    CChangeCounter counter;
    CDeviceMonitor monitor(source, {folder.File("*")}, counter.Callback());
    monitor.Start();
    const std::string link = folder.File("ttyV0");
    long expected = 0;
    for (auto _ : state) {
        ::symlink(pty.SlavePath().c_str(), link.c_str());
        counter.WaitFor(expected += 1);
        ::unlink(link.c_str());
        counter.WaitFor(expected += 2);
    }
}
BENCHMARK(BM_LinkToReport)->UseRealTime();

// CPU time the process spends while a started monitor waits and the caller sleeps: the
// monitor must block, not poll.
void BM_IdleMonitorCpu(benchmark::State& state)
{
    CFakeDeviceSource source;
    CDeviceMonitor monitor(source, {}, [](EDeviceChange, const std::string&) {});
    monitor.Start();
    MeasureIdleCpu(state);
}
BENCHMARK(BM_IdleMonitorCpu)->Iterations(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
