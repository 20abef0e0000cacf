#pragma once
// Owners of libusb objects, the error mapping and the choice of an interface's pipes: what the
// libusb bulk device and the reader of USB string descriptors share.

#include <cstddef>
#include <cstdint>
#include <memory>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_config_descriptor;
struct libusb_interface_descriptor;
struct libusb_transfer;

// Gives each libusb object back the way libusb wants it.
struct CLibusbDeleter {
    void operator()(libusb_context* context) const noexcept;
    void operator()(libusb_device_handle* handle) const noexcept;
    void operator()(libusb_config_descriptor* config) const noexcept;
    void operator()(libusb_transfer* transfer) const noexcept;
    // A device list, with the reference it holds on every device.
    void operator()(libusb_device** list) const noexcept;
};
using CLibusbContextPtr = std::unique_ptr<libusb_context, CLibusbDeleter>;
using CLibusbHandlePtr = std::unique_ptr<libusb_device_handle, CLibusbDeleter>;
using CLibusbConfigPtr = std::unique_ptr<libusb_config_descriptor, CLibusbDeleter>;
using CLibusbTransferPtr = std::unique_ptr<libusb_transfer, CLibusbDeleter>;

// A context of its own; null with the errno in error when libusb cannot start (no usbfs).
CLibusbContextPtr CreateLibusbContext(int& error);
// An open handle on the device; null with the errno in error.
CLibusbHandlePtr OpenLibusbDevice(libusb_device* device, int& error);
// A transfer record without isochronous packets; null when there is no memory for it.
CLibusbTransferPtr AllocateLibusbTransfer();

// The devices present when it was made; it holds a reference on each.
class CLibusbDeviceList {
public:
    explicit CLibusbDeviceList(libusb_context* context) noexcept;

    // 0 when the list was made; the errno otherwise (the list is empty then).
    int Error() const noexcept { return m_error; }
    // The device at that bus number and address; null when none is.
    libusb_device* Find(int busNumber, int deviceAddress) const noexcept;

private:
    std::unique_ptr<libusb_device*, CLibusbDeleter> m_devices;
    std::size_t m_size = 0;
    int m_error = 0;
};

// The errno value that stands for a libusb error code (LIBUSB_ERROR_NO_DEVICE: ENODEV, ...).
int ErrnoFromLibusb(int libusbError) noexcept;

// The configuration the device is in, as the kernel has read it (no open needed); null when
// it is not configured or not readable.
CLibusbConfigPtr GetActiveConfig(libusb_device* device) noexcept;

// The first setting of the interface with that number in the configuration; null when none.
const libusb_interface_descriptor* FindInterface(const libusb_config_descriptor& config,
                                                 std::uint8_t interfaceNumber) noexcept;

// Pipe 0 and pipe 1 of an interface setting: its first bulk IN and first bulk OUT endpoint.
// An address of 0 means there is none (0x00 is never a bulk endpoint).
struct CBulkPipes {
    std::uint8_t in = 0;
    std::uint8_t out = 0;
    std::size_t inPacketSize = 0;
};
CBulkPipes FindBulkPipes(const libusb_interface_descriptor& setting) noexcept;

// The length of a read that asks for size bytes on an endpoint with that packet size: whole
// packets, at least one, so that a full packet never overflows it; 0 when it would be longer
// than CBulkDevice::kMaxTransferBytes.
std::size_t BulkReadLength(std::size_t size, std::size_t packetSize) noexcept;
