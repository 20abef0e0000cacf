// The real libudev enumeration and monitor on this machine. Every open() of the program is
// watched while they run: none may name a node under /dev.
#include "platform/devices/CDeviceMonitor.h"
#include "platform/devices/CUdevDeviceSource.h"
#include "tests/support/DeviceOpenWatch.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// Runs the udev source and the device monitor against the live system while a CDeviceOpenWatch
// records opens, and reduces that record to paths that have to come out empty. The first test
// proves that the watch notices an open at all, without which an empty list would mean nothing.
// The expected ttys are read from sysfs, so the result follows the machine.
std::vector<std::string> DevicePaths(const CDeviceOpenWatch& watch)
{
    std::vector<std::string> paths;
    for (const CDeviceOpen& open : watch.Opens())
        paths.push_back(open.path);
    return paths;
}

} // namespace

TEST(UdevDeviceSource, TheOpenWatchSeesOpens)
{
    CDeviceOpenWatch watch;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(DevicePaths(watch), std::vector<std::string>{"/dev/null"});
}

TEST(UdevDeviceSource, EnumeratesThisMachineWithoutOpeningDevices)
{
    CUdevDeviceSource source;
    std::vector<CDeviceRecord> records;
    {
        // Scoped to cover the enumeration and the lookup only, not the sysfs walk below.
        CDeviceOpenWatch watch;
        ASSERT_TRUE(source.Enumerate(records)) << std::strerror(source.LastError());
        EXPECT_EQ(source.ResolveNode("/dev/ttyS0"), "/dev/ttyS0");
        // The streamed front() is evaluated only when the assertion fails, and then the list is
        // not empty.
        EXPECT_TRUE(DevicePaths(watch).empty()) << DevicePaths(watch).front();
    }

    // Every tty with a device behind it is listed, and nothing else of the ttys.
    std::set<std::string> expectedTtys;
    // A tty without a "device" entry, such as a virtual console, has no hardware behind it and
    // must not be listed.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty"))
        if (std::filesystem::exists(entry.path() / "device"))
            expectedTtys.insert(entry.path().filename().string());
    std::set<std::string> listedTtys;
    for (const CDeviceRecord& record : records) {
        SCOPED_TRACE(record.sysPath);
        EXPECT_TRUE(record.nodePath.starts_with("/dev/"));
        EXPECT_FALSE(record.devicePath.empty());
        EXPECT_FALSE(record.description.empty());
        EXPECT_FALSE(record.isVirtual);
        if (record.kind == EDeviceKind::SerialTty) {
            EXPECT_FALSE(record.driver.empty());
            listedTtys.insert(record.kernelName);
        }
    }
    EXPECT_EQ(listedTtys, expectedTtys);
}

TEST(UdevDeviceSource, MonitorsThisMachineWithoutOpeningDevices)
{
    CUdevDeviceSource source;
    CDeviceOpenWatch watch;
    {
        // The inner block destroys the monitor before the opens are checked, so its shutdown is
        // watched too.
        CDeviceMonitor monitor(source, {}, [](EDeviceChange, const std::string&) {});
        ASSERT_TRUE(monitor.Start()) << std::strerror(monitor.LastError());
        EXPECT_TRUE(monitor.HasInotify());
        // A missing uevent socket is only noted, as some environments refuse one, whereas inotify
        // is required.
        if (!monitor.HasUevents())
            std::printf("note: no uevent socket here: %s\n", std::strerror(monitor.LastError()));
    }
    EXPECT_TRUE(DevicePaths(watch).empty()) << DevicePaths(watch).front();
}
