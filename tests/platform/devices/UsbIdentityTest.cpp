// The "usb:" identity and the resolver from device paths to nodes.
#include "platform/devices/CUsbIdentity.h"

#include "tests/support/CFakeDeviceSource.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Checks the text form of a USB identity in both directions, then uses it to look up nodes through
// a fake source that holds one converter. The lookup tests vary one part of the identity at a time
// to show which parts have to match and which may differ. Paths that are not identities pass
// through the same resolver.
CFakeUsb Ftdi(std::string serial, std::string portPath)
{
    CFakeUsb usb;
    usb.serial = std::move(serial);
    usb.portPath = std::move(portPath);
    usb.product = "FT232R USB UART";
    return usb;
}

} // namespace

TEST(UsbIdentity, ReadsBackWhatItWrites)
{
    // The rows cover the edge values: an empty serial, a serial with punctuation, an interface
    // number of -1 and a port index other than 0.
    const CUsbIdentity identities[] = {
        {EDeviceKind::SerialTty, 0x0403, 0x6001, "A50285BI", "1-1.2", 0, 0},
        {EDeviceKind::Hidraw, 0x0c2e, 0x0200, "", "3-2.1.4", 2, 0},
        {EDeviceKind::UsbInterface, 0xffff, 0x0001, "x_y.z-1+2", "1-1", -1, 0},
        {EDeviceKind::SerialTty, 0x9710, 0x7840, "", "2-1", 0, 3},
    };
    for (const CUsbIdentity& identity : identities) {
        const std::string text = identity.Format();
        SCOPED_TRACE(text);
        const std::optional<CUsbIdentity> parsed = CUsbIdentity::Parse(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->kind, identity.kind);
        EXPECT_EQ(parsed->vendorId, identity.vendorId);
        EXPECT_EQ(parsed->productId, identity.productId);
        EXPECT_EQ(parsed->serial, identity.serial);
        EXPECT_EQ(parsed->portPath, identity.portPath);
        EXPECT_EQ(parsed->interfaceNumber, identity.interfaceNumber);
        EXPECT_EQ(parsed->index, identity.index);
    }
    EXPECT_EQ(identities[0].Format(), "usb:tty:0403:6001:A50285BI:1-1.2:00:0");
    // An interface number of -1 is written as "-", which Parse turns back into -1.
    EXPECT_EQ(identities[2].Format(), "usb:interface:ffff:0001:x_y.z-1+2:1-1:-:0");
}

TEST(UsbIdentity, RejectsOtherTexts)
{
    // In order: no identity at all, a bare prefix, a field too few, an unknown kind, a digit that
    // is not hexadecimal, an empty port path, a field too many and an unreadable interface. An
    // empty serial is allowed, an empty port path is not.
    for (const char* text :
         {"", "/dev/ttyUSB0", "usb:", "usb:tty:0403:6001:A:1-1:00", "usb:disk:0403:6001:A:1-1:00:0",
          "usb:tty:04g3:6001:A:1-1:00:0", "usb:tty:0403:6001:A::00:0",
          "usb:tty:0403:6001:A:1-1:00:0:9", "usb:tty:0403:6001:A:1-1:zz:0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CUsbIdentity::Parse(text));
    }
}

TEST(UsbIdentity, ResolvesToTheNodeTheDeviceHasNow)
{
    // Plugged again into the same socket, the converter comes back as ttyUSB3.
    CFakeDeviceSource source({CFakeDeviceSource::UsbTty("ttyUSB3", "ftdi_sio", Ftdi("", "1-1.2"))});
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001::1-1.2:00:0"), "/dev/ttyUSB3");
    // The prefix and the kind are matched without regard to case.
    EXPECT_EQ(source.ResolveNode("USB:TTY:0403:6001::1-1.2:00:0"), "/dev/ttyUSB3");
    // Without a serial only the socket tells two equal converters apart, so another port path
    // finds nothing.
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001::1-1.3:00:0"), "");
    // Other paths come back unchanged, without a check that they exist.
    EXPECT_EQ(source.ResolveNode("/dev/serial/by-id/usb-FTDI-if00-port0"),
              "/dev/serial/by-id/usb-FTDI-if00-port0");
    EXPECT_EQ(source.ResolveNode("/tmp/vports/ttyV0"), "/tmp/vports/ttyV0");
}

TEST(UsbIdentity, FindsADeviceWithASerialInAnotherSocket)
{
    CFakeDeviceSource source({CFakeDeviceSource::UsbTty("ttyUSB1", "ftdi_sio", Ftdi("A5", "2-4"))});
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001:A5:2-4:00:0"), "/dev/ttyUSB1");
    // The serial matches, so the device is found although it moved from 1-1.2 to 2-4.
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001:A5:1-1.2:00:0"), "/dev/ttyUSB1");
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001:a5:1-1.2:00:0"), "/dev/ttyUSB1");
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001:A6:1-1.2:00:0"), "");
    // The kind has to match as well: a tty does not answer for a hidraw identity.
    EXPECT_EQ(source.ResolveNode("usb:hidraw:0403:6001:A5:1-1.2:00:0"), "");
}

TEST(UsbIdentity, ResolvesNothingWhenTheSystemCannotBeAsked)
{
    CFakeDeviceSource source({CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", Ftdi("A5", "2-4"))});
    // The device is present, but a failed enumeration gives an empty node, the same answer as for
    // an absent device.
    source.FailEnumeration(ENOMEM);
    EXPECT_EQ(source.ResolveNode("usb:tty:0403:6001:A5:2-4:00:0"), "");
}
