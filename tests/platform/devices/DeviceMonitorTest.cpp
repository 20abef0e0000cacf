// The hot-plug monitor: inotify for real on pseudo-terminals under links, the uevent side
// through the fake source, and the monitor's thread.
#include "platform/devices/CDeviceMonitor.h"

#include "tests/support/CPtyPair.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CTempDir.h"
#include "tests/support/ThreadCount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Drives a CDeviceMonitor with real symbolic links to pseudo-terminals and with injected uevents,
// and compares the sequence of changes it reports. The callback can run on the monitor's thread,
// so CChangeLog gathers changes under a mutex and the test waits for a running total before it
// looks at them by index. Totals and indices count from the start of a test: an arrival is one
// change and a removal two, so a full round takes three. The last tests watch the thread count and
// the open streams to see that starting and ending a monitor leaves nothing behind.
constexpr auto kBound = std::chrono::seconds(5);

// The callback holds a pointer to the log, so the log must outlive the monitor it is given to.
class CChangeLog {
public:
    CDeviceMonitor::CCallback Callback()
    {
        return [this](EDeviceChange change, const std::string& path) {
            std::lock_guard lock(m_mutex);
            m_changes.push_back({change, path});
            m_changed.notify_all();
        };
    }

    // Waits (bounded) until at least count changes came; returns those that came.
    std::vector<CDeviceChange> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate also counts changes that came before the wait began. After a timeout the
        // shorter list is returned, and the caller's index check fails instead of the test
        // hanging.
        m_changed.wait_for(lock, kBound, [&] { return m_changes.size() >= count; });
        return m_changes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CDeviceChange> m_changes;
};

void ExpectChange(const std::vector<CDeviceChange>& changes, std::size_t index,
                  EDeviceChange change, const std::string& path)
{
    // Guards the element access below. A fatal assertion leaves only this function, so the calling
    // test goes on to its next line.
    ASSERT_GT(changes.size(), index);
    EXPECT_EQ(changes[index].change, change) << "change " << index;
    EXPECT_EQ(changes[index].devicePath, path) << "change " << index;
}

// A removal takes two neighbouring places, pending and then complete, so the next change is
// expected at index + 2.
void ExpectRemoval(const std::vector<CDeviceChange>& changes, std::size_t index,
                   const std::string& path)
{
    ExpectChange(changes, index, EDeviceChange::RemovalPending, path);
    ExpectChange(changes, index + 1, EDeviceChange::RemovalComplete, path);
}

CFakeUsb Ftdi()
{
    CFakeUsb usb;
    usb.serial = "A50285BI";
    usb.product = "FT232R USB UART";
    usb.portPath = "1-1.2";
    return usb;
}

// The serial number and port path must agree with Ftdi(). USB adapters are expected under such an
// identity, while the plain serial port below is expected under its /dev path.
const std::string kFtdiIdentity = "usb:tty:0403:6001:A50285BI:1-1.2:00:0";

// Each test makes its monitor as a local, so it is destroyed before the folder, source and log it
// works with.
class DeviceMonitorTest : public ::testing::Test {
protected:
    bool Link(const CPtyPair& pty, const std::string& name)
    {
        // symlink() refuses a name that exists, so pointing a link elsewhere takes a second link
        // and a rename.
        return ::symlink(pty.SlavePath().c_str(), m_folder.File(name).c_str()) == 0;
    }
    bool Unlink(const std::string& name) { return ::unlink(m_folder.File(name).c_str()) == 0; }

    CTempDir m_folder;
    CFakeDeviceSource m_source;
    CChangeLog m_log;
};

} // namespace

TEST_F(DeviceMonitorTest, ReportsALinkToAPseudoTerminalComingAndGoing)
{
    CDeviceMonitor monitor(m_source, {m_folder.File("ttyV*")}, m_log.Callback());
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(monitor.HasInotify());
    const std::string link = m_folder.File("ttyV0");
    {
        CPtyPair pty;
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(Link(pty, "ttyV0"));
        // The arrival must be seen before the link goes; otherwise the monitor might look only
        // after the unlink and find nothing to report.
        ExpectChange(m_log.WaitFor(1), 0, EDeviceChange::Arrived, link);
        ASSERT_TRUE(Unlink("ttyV0"));
        ExpectRemoval(m_log.WaitFor(3), 1, link);
    }
    // A new pseudo-terminal under the same link, as a restarted socat makes it.
    CPtyPair again;
    ASSERT_TRUE(Link(again, "ttyV0"));
    ExpectChange(m_log.WaitFor(4), 3, EDeviceChange::Arrived, link);
    // Retargeted by a rename over the link: the device under the name changed.
    CPtyPair third;
    ASSERT_TRUE(Link(third, "tmp"));
    // The rename swaps the target in one step, so the name is never missing, yet a removal (4, 5)
    // and an arrival (6) are expected. The name "tmp" lies outside the pattern and adds no change
    // of its own.
    ASSERT_EQ(::rename(m_folder.File("tmp").c_str(), link.c_str()), 0);
    const std::vector<CDeviceChange> changes = m_log.WaitFor(7);
    ExpectRemoval(changes, 4, link);
    ExpectChange(changes, 6, EDeviceChange::Arrived, link);
    EXPECT_EQ(changes.size(), 7u);
}

TEST_F(DeviceMonitorTest, ReportsOnlyTtysAndOnlyWhatWasThere)
{
    CPtyPair before;
    ASSERT_TRUE(Link(before, "ttyV1"));
    CDeviceMonitor monitor(m_source, {m_folder.File("ttyV*")}, m_log.Callback());
    ASSERT_TRUE(monitor.Start());
    CPtyPair pty;
    // No ports: a plain file and a dangling link under the pattern, a link outside it.
    std::ofstream(m_folder.File("ttyV2")) << "x";
    ASSERT_EQ(::symlink(m_folder.File("gone").c_str(), m_folder.File("ttyV3").c_str()), 0);
    ASSERT_TRUE(Link(pty, "other"));
    // Renamed into place, as tools that write a link under a temporary name do.
    ASSERT_TRUE(Link(pty, "tmp"));
    ASSERT_EQ(::rename(m_folder.File("tmp").c_str(), m_folder.File("ttyV0").c_str()), 0);
    // Index 0 shows that neither the link present at the start nor the non-ports made before this
    // one were reported as arrivals.
    ExpectChange(m_log.WaitFor(1), 0, EDeviceChange::Arrived, m_folder.File("ttyV0"));

    // The non-ports go first, so a wrong report for one of them would take index 1, where the
    // removal of ttyV1 is expected.
    ASSERT_TRUE(Unlink("ttyV2"));
    ASSERT_TRUE(Unlink("ttyV3"));
    ASSERT_TRUE(Unlink("other"));
    // Present before the start: its removal is reported.
    ASSERT_TRUE(Unlink("ttyV1"));
    const std::vector<CDeviceChange> changes = m_log.WaitFor(3);
    ExpectRemoval(changes, 1, m_folder.File("ttyV1"));
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(DeviceMonitorTest, WatchesTypedPaths)
{
    CTempDir elsewhere;
    const std::string before = elsewhere.File("typed before the start");
    const std::string typed = elsewhere.File("my port");
    CDeviceMonitor monitor(m_source, {}, m_log.Callback());
    // One path is registered before Start and one after it, and both must be watched, although no
    // pattern is given and neither exists yet.
    monitor.WatchPath(before);
    ASSERT_TRUE(monitor.Start());
    monitor.WatchPath(typed);
    CPtyPair pty;
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), typed.c_str()), 0);
    ExpectChange(m_log.WaitFor(1), 0, EDeviceChange::Arrived, typed);
    ASSERT_EQ(::unlink(typed.c_str()), 0);
    ExpectRemoval(m_log.WaitFor(3), 1, typed);
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), before.c_str()), 0);
    ExpectChange(m_log.WaitFor(4), 3, EDeviceChange::Arrived, before);
}

TEST_F(DeviceMonitorTest, ReportsUeventsWithTheDevicePath)
{
    const CRawDevice uart = CFakeDeviceSource::SerialTty("ttyS0", "serial8250");
    // Must be set before Start, whose enumeration is how the monitor learns of this port.
    m_source.SetDevices({uart});
    CDeviceMonitor monitor(m_source, {}, m_log.Callback());
    ASSERT_TRUE(monitor.Start());
    EXPECT_TRUE(monitor.HasUevents());

    const CRawDevice ftdi = CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Ftdi());
    // Not reported: a removal of a device never seen, an arrival of a device that is no port.
    m_source.InjectUevent(EUeventAction::Remove, "/sys/devices/unknown");
    m_source.Plug(CFakeDeviceSource::VirtualTty("tty9"));
    // The action decides, not the device data: this carries a complete port and still must not
    // count as an arrival.
    m_source.InjectUevent(EUeventAction::Other, ftdi.sysPath, ftdi);
    m_source.Plug(ftdi);
    m_source.Unplug(ftdi.sysPath);
    // Known from the enumeration at the start: the kernel names it only by its sysfs path.
    m_source.Unplug(uart.sysPath);
    // Five is one arrival and two removals of two changes each; a report for any of the three
    // ignored events would shift the indices.
    const std::vector<CDeviceChange> changes = m_log.WaitFor(5);
    ExpectChange(changes, 0, EDeviceChange::Arrived, kFtdiIdentity);
    ExpectRemoval(changes, 1, kFtdiIdentity);
    ExpectRemoval(changes, 3, "/dev/ttyS0");
    EXPECT_EQ(changes.size(), 5u);
}

TEST_F(DeviceMonitorTest, KeepsTheOrderOfABurst)
{
    CDeviceMonitor monitor(m_source, {}, m_log.Callback());
    ASSERT_TRUE(monitor.Start());
    const CRawDevice ftdi = CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Ftdi());
    constexpr int kRounds = 300;
    // No waiting between rounds, so events pile up while the monitor works. Each round must still
    // give its own three changes, none merged or dropped: round 2 fills indices 6 to 8.
    for (int i = 0; i < kRounds; ++i) {
        m_source.Plug(ftdi);
        m_source.Unplug(ftdi.sysPath);
    }
    const std::vector<CDeviceChange> changes = m_log.WaitFor(3 * kRounds);
    ASSERT_EQ(changes.size(), 3u * kRounds);
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        ExpectChange(changes, 3 * i, EDeviceChange::Arrived, kFtdiIdentity);
        ExpectRemoval(changes, 3 * i + 1, kFtdiIdentity);
    }
}

TEST_F(DeviceMonitorTest, WorksWithoutUevents)
{
    m_source.FailUevents(EPROTONOSUPPORT);
    CDeviceMonitor monitor(m_source, {m_folder.File("*")}, m_log.Callback());
    // Start succeeds on inotify alone, and LastError still tells why uevents are lacking.
    ASSERT_TRUE(monitor.Start());
    EXPECT_FALSE(monitor.HasUevents());
    EXPECT_EQ(monitor.LastError(), EPROTONOSUPPORT);
    CPtyPair pty;
    ASSERT_TRUE(Link(pty, "ttyV0"));
    ExpectChange(m_log.WaitFor(1), 0, EDeviceChange::Arrived, m_folder.File("ttyV0"));
}

TEST_F(DeviceMonitorTest, ItsThreadEndsWithIt)
{
    // Taken before the monitor exists, so the differences below are due to the monitor alone.
    const int baseline = BaselineThreadCount();
    {
        CDeviceMonitor monitor(m_source, {m_folder.File("*")}, m_log.Callback());
        ASSERT_TRUE(monitor.Start());
        // One thread serves both the inotify and the uevent side.
        EXPECT_EQ(ThreadCountSettlingAt(baseline + 1), baseline + 1);
        EXPECT_EQ(m_source.OpenStreamCount(), 1u);
    }
    EXPECT_EQ(ThreadCountSettlingAt(baseline), baseline);
    EXPECT_EQ(m_source.OpenStreamCount(), 0u);
}

// A monitor whose thread ended by itself (its wait failed) starts a new one instead of
// reporting success with none.
TEST_F(DeviceMonitorTest, StartAfterTheThreadEndedByItselfStartsItAgain)
{
    const int baseline = BaselineThreadCount();
    CDeviceMonitor monitor(m_source, {m_folder.File("ttyV*")}, m_log.Callback());
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(monitor.HasUevents());
    ASSERT_TRUE(monitor.HasInotify());
    // Once an arrival came through, the thread waits in its loop.
    const CRawDevice ftdi = CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Ftdi());
    m_source.Plug(ftdi);
    ExpectChange(m_log.WaitFor(1), 0, EDeviceChange::Arrived, kFtdiIdentity);
    m_source.BreakUevents();
    // The link wakes the thread, whose wait then fails on the closed stream.
    CPtyPair pty;
    ASSERT_TRUE(Link(pty, "ttyV0"));
    // The second Start is only meaningful once the first thread is gone, so the test stops here if
    // it is not.
    ASSERT_EQ(ThreadCountSettlingAt(baseline), baseline) << "the thread did not end";

    ASSERT_TRUE(monitor.Start());
    EXPECT_EQ(ThreadCountSettlingAt(baseline + 1), baseline + 1);
    // The new thread reports both the removal and the link that the old one never read.
    m_source.Unplug(ftdi.sysPath);
    // The total includes the arrival from before the break: 1 + 1 for the link + 2 for the
    // removal.
    std::vector<CDeviceChange> changes = m_log.WaitFor(4);
    ASSERT_EQ(changes.size(), 4u);
    // Drops that earlier arrival, which leaves the link's as the only one expected.
    changes.erase(changes.begin());
    // The link and the uevent come through separate sources, so their order is not fixed; the
    // arrival is looked up instead of expected at an index.
    const auto link = std::find_if(changes.begin(), changes.end(), [](const CDeviceChange& change) {
        return change.change == EDeviceChange::Arrived;
    });
    ASSERT_NE(link, changes.end());
    EXPECT_EQ(link->devicePath, m_folder.File("ttyV0"));
    // With the link taken out, the two removal changes must stand at 0 and 1 in their own order.
    changes.erase(link);
    ExpectRemoval(changes, 0, kFtdiIdentity);
}

TEST_F(DeviceMonitorTest, EndsWhileEventsArrive)
{
    const int baseline = BaselineThreadCount();
    std::atomic<bool> stop = false;
    std::thread plugger([&] {
        const CRawDevice ftdi = CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Ftdi());
        CPtyPair pty;
        const std::string link = m_folder.File("ttyV0");
        // Keeps both event sources busy across the whole series of monitors, so that some are
        // destroyed in the middle of a delivery.
        while (!stop) {
            m_source.Plug(ftdi);
            ::symlink(pty.SlavePath().c_str(), link.c_str());
            m_source.Unplug(ftdi.sysPath);
            ::unlink(link.c_str());
        }
    });
    // Atomic because the callback counts while other threads run; declared outside the loop so
    // that it outlives each monitor.
    std::atomic<int> delivered = 0;
    for (int i = 0; i < 30; ++i) {
        CDeviceMonitor monitor(m_source, {m_folder.File("ttyV*")},
                               [&](EDeviceChange, const std::string&) { ++delivered; });
        ASSERT_TRUE(monitor.Start());
        // Waits of 0, 1 and 2 ms in turn end the monitors at different stages, some straight after
        // Start.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
    }
    stop = true;
    // The plugger is a thread of this process too, so it must be gone before the count can return
    // to the baseline.
    plugger.join();
    EXPECT_EQ(ThreadCountSettlingAt(baseline), baseline);
    EXPECT_EQ(m_source.OpenStreamCount(), 0u);
    // Without a single delivery the loop would have ended only idle monitors and shown nothing.
    EXPECT_GT(delivered.load(), 0);
}
