// libusb side of the indexed device strings.
#include "platform/hid/UsbStringDescriptor.h"

#include "platform/devices/DeviceText.h"
#include "platform/usb/LibusbSupport.h"

#include <libusb.h>

#include <algorithm>
#include <cstdint>

namespace {

// Looks up a USB device by bus number and address, opens it, asks for its list of languages and
// then for the wanted string in the first of them. The decoding is kept apart in
// TextOfStringDescriptor, which needs no device and trusts neither the length byte nor the type it
// is given.
constexpr int kDescriptorBytes = 255;

// The string descriptor in the device's first language.
bool ReadDescriptor(libusb_device_handle* handle, int index, std::string& text)
{
    unsigned char buffer[kDescriptorBytes];
    // String descriptor 0 lists the languages; the first one is the device's main language.
    int got = libusb_get_string_descriptor(handle, 0, 0, buffer, sizeof buffer);
    // Four bytes are the length, the type and one language id; a shorter answer names no language.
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
    // An odd last byte is dropped: with bytes at 7, units are read at 2 and 4 and byte 6 is left
    // out. A bLength below 2 yields no units, yet the call still succeeds.
    for (std::size_t i = 2; i + 1 < bytes && count < std::size(units); i += 2)
        units[count++] = static_cast<std::uint16_t>(received[i] | (received[i + 1] << 8));
    text = CleanDeviceTextUtf16({units, count});
    return true;
}

bool ReadUsbStringDescriptor(int busNumber, int deviceAddress, int index, std::string& text)
{
    text.clear();
    // Index 0 is the language list, not a text, and the request has one byte for the index.
    if (index <= 0 || index > 0xFF)
        return false;
    int error = 0;
    // Locals are destroyed in reverse order, so the handle goes before the device list and the
    // context last, as libusb requires.
    const CLibusbContextPtr context = CreateLibusbContext(error);
    if (!context)
        return false;
    const CLibusbDeviceList devices(context.get());
    libusb_device* device = devices.Find(busNumber, deviceAddress);
    if (!device)
        return false;
    const CLibusbHandlePtr handle = OpenLibusbDevice(device, error);
    return handle && ReadDescriptor(handle.get(), index, text);
}
