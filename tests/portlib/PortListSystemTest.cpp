// The port list on this machine's real devices. Every open() of the program is watched while
// it enumerates: no tty may be opened, and a HID device only for queries.
#include "portlib/CPortList.h"

#include "platform/devices/CUdevDeviceSource.h"
#include "platform/devices/TtyNodes.h"
#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"
#include "tests/support/DeviceOpenWatch.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>

TEST(PortListSystem, TheWatchSeesOpens)
{
    CDeviceOpenWatch watch;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(watch.Opens().size(), 1u);
    EXPECT_EQ(watch.Opens()[0].path, "/dev/null");
}

TEST(PortListSystem, ListsThisMachineWithoutOpeningAPort)
{
    CTempDir folder;
    CSettingsStore settings(folder.File("user.ini"));
    CUdevDeviceSource source;
    CPortList list(source, settings);
    std::vector<std::string> box;
    {
        CDeviceOpenWatch watch;
        ASSERT_TRUE(list.Refresh());
        list.FillComboBox(box, true, PK_ALL, CStringHistory());
        for (const CDeviceOpen& open : watch.Opens()) {
            SCOPED_TRACE(open.path);
            // The HID enumeration asks HID devices for their descriptions; nothing else.
            const bool query = (open.flags & O_ACCMODE) == O_RDONLY;
            EXPECT_TRUE(query && (open.path.starts_with("/dev/hidraw") ||
                                  open.path.starts_with("/dev/bus/usb/")));
        }
    }

    // Every tty with a UART or a device behind it, under its kernel name, and the loopback.
    std::size_t ttys = 0;
    const std::vector<std::string> consoles = ReadActiveConsoles();
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty")) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (!std::filesystem::exists(entry.path() / "device", error))
            continue;
        std::string type;
        if (std::FILE* file = std::fopen((entry.path() / "type").c_str(), "r")) {
            char text[16] = {};
            if (std::fgets(text, sizeof text, file))
                type = text;
            std::fclose(file);
        }
        SCOPED_TRACE(name);
        // The active serial console is left out.
        const bool port = type != "0\n" && !std::ranges::count(consoles, name);
        EXPECT_EQ(list.Contains(name), port);
        ttys += port;
        if (name == "ttyS0" && port) {
            EXPECT_TRUE(list.SameEntry("COM1", "ttyS0"));
        }
    }
    EXPECT_GE(box.size(), ttys + 1);
    EXPECT_TRUE(list.IsPresent("Loopback"));
    for (const std::string& name : box) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.DisplayNameOf(name), name);
        EXPECT_FALSE(list.LinkOf(name).empty());
    }
}
