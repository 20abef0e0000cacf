// libudev walk from a hidraw node up to its hid and usb_device parents.
#include "platform/hid/CHidSysfsInfo.h"

#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

// Turns a device path into a device number, finds the udev device for it and climbs to its hid,
// usb_interface and usb_device ancestors, copying what they tell into plain strings and numbers. A
// failure before the hid parent is reached returns the record with found still false; later gaps
// just leave defaults. The context and the hidraw device are held by smart pointers that drop
// their udev reference, while the ancestors are borrowed and valid only as long as the hidraw
// device.
struct CUdevDeleter {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using CUdevPtr = std::unique_ptr<udev, CUdevDeleter>;
using CUdevDevicePtr = std::unique_ptr<udev_device, CUdevDeleter>;

// libudev answers null for an absent property or attribute, and a std::string must not be built
// from null.
std::string Text(const char* value)
{
    return value ? std::string(value) : std::string();
}

int Number(const char* value, int base)
{
    return value ? static_cast<int>(std::strtol(value, nullptr, base)) : 0;
}

} // namespace

CHidSysfsInfo CHidSysfsInfo::Load(const std::string& devicePath)
{
    CHidSysfsInfo info;
    struct stat node {};
    // stat follows links, so a link to the node yields the node's own device number.
    if (::stat(devicePath.c_str(), &node) != 0 || !S_ISCHR(node.st_mode))
        return info;
    CUdevPtr context(udev_new());
    if (!context)
        return info;
    CUdevDevicePtr hidraw(udev_device_new_from_devnum(context.get(), 'c', node.st_rdev));
    if (!hidraw)
        return info;
    // Parents belong to the child device and are not unreferenced on their own.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw.get(), "hid", nullptr);
    if (!hid)
        return info;
    info.found = true;
    info.hidName = Text(udev_device_get_property_value(hid, "HID_NAME"));
    info.hidUniq = Text(udev_device_get_property_value(hid, "HID_UNIQ"));
    info.descriptorPath = Text(udev_device_get_syspath(hid)) + "/report_descriptor";
    unsigned bus = 0, vendor = 0, product = 0;
    // The three fields are hexadecimal and must all parse: "0003:00001234:0000ABCD" gives vendor
    // 0x1234 and product 0xABCD.
    if (const char* id = udev_device_get_property_value(hid, "HID_ID");
        id && std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) == 3) {
        info.haveIds = true;
        info.vendorId = static_cast<std::uint16_t>(vendor);
        info.productId = static_cast<std::uint16_t>(product);
    }
    if (udev_device* usbInterface =
            udev_device_get_parent_with_subsystem_devtype(hid, "usb", "usb_interface"))
        info.usbInterfaceNumber =
            Text(udev_device_get_sysattr_value(usbInterface, "bInterfaceNumber"));
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hid, "usb", "usb_device");
    if (usb) {
        info.onUsb = true;
        info.usbProduct = Text(udev_device_get_sysattr_value(usb, "product"));
        info.usbSerial = Text(udev_device_get_sysattr_value(usb, "serial"));
        // bcdDevice is hexadecimal text without a prefix, so "0110" becomes 0x0110; busnum and
        // devnum below are decimal.
        info.versionNumber =
            static_cast<std::uint16_t>(Number(udev_device_get_sysattr_value(usb, "bcdDevice"), 16));
        info.usbBusNumber = Number(udev_device_get_sysattr_value(usb, "busnum"), 10);
        info.usbDeviceAddress = Number(udev_device_get_sysattr_value(usb, "devnum"), 10);
    }
    return info;
}
