// The libusb opener on this machine: paths that are no USB interface identity, or that name no
// present device, fail cleanly. No test opens a real device: the identities used name devices
// no machine has.
#include "platform/usb/CBulkDeviceOpener.h"
#include "platform/usb/LibusbSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(LibusbBulkDeviceTest, PathThatIsNoInterfaceIdentityFailsWithInvalidArgument)
{
    const char* const cases[] = {
        "",
        "Bulk1",
        "/dev/ttyUSB0",
        "usb:1-1:1.0",
        // Identities of other kinds, and one not on an interface.
        "usb:tty:0403:6001:A50285BI:1-1.2:00:0",
        "usb:hidraw:0403:6001:A50285BI:1-1.2:00:0",
        "usb:interface:0403:6001:A50285BI:1-1.2:-:0",
        "usb:interface:0403:6001:A50285BI:1-1.2:100:0",
        "\\\\?\\usb#vid_0483&pid_5740#123#{00873fdf-61a8-11d1-aa5e-00c04fb1728b}",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        int error = 0;
        EXPECT_EQ(CBulkDeviceOpener::Open(path, error), nullptr);
        EXPECT_EQ(error, EINVAL);
    }
}

TEST(LibusbBulkDeviceTest, PathThatNamesNoPresentDeviceFailsCleanly)
{
    for (const char* path : {"usb:interface:fffe:fffe:KOB3-NO-SUCH-DEVICE:255-7.7.7:00:0",
                             "usb:interface:fffe:fffe::255-7.7.7.7:03:0"}) {
        SCOPED_TRACE(path);
        int error = 0;
        EXPECT_EQ(CBulkDeviceOpener::Open(path, error), nullptr);
        EXPECT_EQ(error, ENOENT);
    }
}

TEST(LibusbBulkDeviceTest, ReadsAreWholePacketsAndNeverLongerThanATransfer)
{
    constexpr std::size_t kMax = CBulkDevice::kMaxTransferBytes;
    const struct {
        std::size_t size;
        std::size_t packet;
        std::size_t length;
    } cases[] = {
        {0, 512, 512},        {1, 512, 512},
        {512, 512, 512},      {513, 512, 1024},
        {100, 0, 100},        {kMax, 1, kMax},
        {kMax, 512, 0},       {kMax - 511, 512, kMax - 511},
        {0xFFFFFFFFu, 64, 0}, {0xFFFFFFFCu + std::size_t{4}, 64, 0},
        {SIZE_MAX, 512, 0},   {SIZE_MAX - 2, 1, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.size << " in packets of " << test.packet);
        EXPECT_EQ(BulkReadLength(test.size, test.packet), test.length);
    }
}

} // namespace
