// libusb side of the indexed device strings.
#include "platform/hid/UsbStringDescriptor.h"

#include "platform/devices/DeviceText.h"

#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

struct CLibusbDeleter {
    void operator()(libusb_context* context) const { libusb_exit(context); }
    void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

constexpr int kDescriptorBytes = 255;

// The string descriptor in the device's first language.
bool ReadDescriptor(libusb_device_handle* handle, int index, std::string& text)
{
    unsigned char buffer[kDescriptorBytes];
    // String descriptor 0 lists the languages; the first one is the device's main language.
    int got = libusb_get_string_descriptor(handle, 0, 0, buffer, sizeof buffer);
    if (got < 4 || buffer[1] != LIBUSB_DT_STRING)
        return false;
    const auto language = static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8));
    got = libusb_get_string_descriptor(handle, static_cast<std::uint8_t>(index), language, buffer,
                                       sizeof buffer);
    return got > 0 && TextOfStringDescriptor({buffer, static_cast<std::size_t>(got)}, text);
}

} // namespace

bool TextOfStringDescriptor(std::span<const std::uint8_t> received, std::string& text)
{
    text.clear();
    if (received.size() < 2 || received[1] != LIBUSB_DT_STRING)
        return false;
    // bLength may claim more than the device sent.
    const std::size_t bytes = std::min<std::size_t>(received.size(), received[0]);
    std::uint16_t units[kDescriptorBytes / 2];
    std::size_t count = 0;
    for (std::size_t i = 2; i + 1 < bytes && count < std::size(units); i += 2)
        units[count++] = static_cast<std::uint16_t>(received[i] | (received[i + 1] << 8));
    text = CleanDeviceTextUtf16({units, count});
    return true;
}

bool ReadUsbStringDescriptor(int busNumber, int deviceAddress, int index, std::string& text)
{
    text.clear();
    if (index <= 0 || index > 0xFF)
        return false;
    libusb_context* rawContext = nullptr;
    if (libusb_init(&rawContext) != 0)
        return false;
    std::unique_ptr<libusb_context, CLibusbDeleter> context(rawContext);
    libusb_device** rawList = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &rawList);
    if (count < 0)
        return false;
    std::unique_ptr<libusb_device*, CLibusbDeleter> list(rawList);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = rawList[i];
        if (libusb_get_bus_number(device) != busNumber
            || libusb_get_device_address(device) != deviceAddress)
            continue;
        libusb_device_handle* rawHandle = nullptr;
        if (libusb_open(device, &rawHandle) != 0)
            return false;
        std::unique_ptr<libusb_device_handle, CLibusbDeleter> handle(rawHandle);
        return ReadDescriptor(handle.get(), index, text);
    }
    return false;
}
