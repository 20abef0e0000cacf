// libusb owners, error mapping and descriptor look-ups of the libusb bulk device.
#include "platform/usb/LibusbSupport.h"

#include "platform/usb/CBulkDevice.h"

#include <algorithm>
#include <cerrno>
#include <libusb.h>

// Handles and transfers that belong to this context must be gone before it is freed.
void CLibusbDeleter::operator()(libusb_context* context) const noexcept
{
    libusb_exit(context);
}

void CLibusbDeleter::operator()(libusb_device_handle* handle) const noexcept
{
    libusb_close(handle);
}

void CLibusbDeleter::operator()(libusb_config_descriptor* config) const noexcept
{
    libusb_free_config_descriptor(config);
}

void CLibusbDeleter::operator()(libusb_transfer* transfer) const noexcept
{
    libusb_free_transfer(transfer);
}

// The 1 also drops the list's reference on each device, so a pointer from Find() must not outlive
// the list unless something else, such as an open handle, holds a reference.
void CLibusbDeleter::operator()(libusb_device** list) const noexcept
{
    libusb_free_device_list(list, 1);
}

// error is written only on failure; on success it keeps the value the caller gave it.
CLibusbContextPtr CreateLibusbContext(int& error)
{
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result < 0) {
        error = ErrnoFromLibusb(result);
        return nullptr;
    }
    return CLibusbContextPtr(context);
}

CLibusbHandlePtr OpenLibusbDevice(libusb_device* device, int& error)
{
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened < 0) {
        error = ErrnoFromLibusb(opened);
        return nullptr;
    }
    return CLibusbHandlePtr(handle);
}

// Bulk transfers need no isochronous packet descriptors, hence 0. The result is null when memory
// runs out, which the caller has to check.
CLibusbTransferPtr AllocateLibusbTransfer()
{
    return CLibusbTransferPtr(libusb_alloc_transfer(0));
}

CLibusbDeviceList::CLibusbDeviceList(libusb_context* context) noexcept
{
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    // A negative count is a libusb error code. From 0 up it is the length, and the list is owned
    // from then on even if it holds no device.
    if (count < 0) {
        m_error = ErrnoFromLibusb(static_cast<int>(count));
        return;
    }
    m_devices.reset(devices);
    m_size = static_cast<std::size_t>(count);
}

// Both numbers must match because an address is unique only within its bus: 001/004 and 002/004
// are different devices. The pointer returned is borrowed from the list.
libusb_device* CLibusbDeviceList::Find(int busNumber, int deviceAddress) const noexcept
{
    for (std::size_t i = 0; i < m_size; ++i) {
        libusb_device* device = m_devices.get()[i];
        if (libusb_get_bus_number(device) == busNumber &&
            libusb_get_device_address(device) == deviceAddress)
            return device;
    }
    return nullptr;
}

// Several causes can end as EIO, since codes without a case of their own, such as
// LIBUSB_ERROR_OTHER, fall to the default. Whether a device is gone must therefore be decided from
// the libusb code, as ResultOfError does, and not from the errno.
int ErrnoFromLibusb(int libusbError) noexcept
{
    switch (libusbError) {
    case LIBUSB_SUCCESS: return 0;
    case LIBUSB_ERROR_IO: return EIO;
    case LIBUSB_ERROR_INVALID_PARAM: return EINVAL;
    case LIBUSB_ERROR_ACCESS: return EACCES;
    case LIBUSB_ERROR_NO_DEVICE: return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND: return ENOENT;
    case LIBUSB_ERROR_BUSY: return EBUSY;
    case LIBUSB_ERROR_TIMEOUT: return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW: return EOVERFLOW;
    case LIBUSB_ERROR_PIPE: return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED: return EINTR;
    case LIBUSB_ERROR_NO_MEM: return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED: return ENOTSUP;
    default: return EIO;
    }
}

// Null covers every failure, including a device that is not configured; CLibusbBulkDevice::Open
// then finds no pipes and reports ENOENT.
CLibusbConfigPtr GetActiveConfig(libusb_device* device) noexcept
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) < 0)
        return nullptr;
    return CLibusbConfigPtr(config);
}

// The result points into config, which must stay alive while it is used. Interfaces are matched by
// their number, as that may differ from the array index, and only the first alternate setting is
// looked at.
const libusb_interface_descriptor* FindInterface(const libusb_config_descriptor& config,
                                                 std::uint8_t interfaceNumber) noexcept
{
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& entry = config.interface[i];
        if (entry.num_altsetting > 0 && entry.altsetting[0].bInterfaceNumber == interfaceNumber)
            return &entry.altsetting[0];
    }
    return nullptr;
}

// The first bulk endpoint of each direction wins. The top address bit gives the direction: 0x81 is
// IN, 0x02 is OUT. A field left at 0 means there is none, as endpoint 0 is the control endpoint
// and has no descriptor here.
CBulkPipes FindBulkPipes(const libusb_interface_descriptor& setting) noexcept
{
    CBulkPipes pipes;
    for (int i = 0; i < setting.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[i];
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        const bool in =
            (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
        if (in && pipes.in == 0) {
            pipes.in = endpoint.bEndpointAddress;
            // Bits 11-12 count extra transactions of high-bandwidth endpoints, not bytes.
            pipes.inPacketSize = endpoint.wMaxPacketSize & 0x7FF;
        } else if (!in && pipes.out == 0) {
            pipes.out = endpoint.bEndpointAddress;
        }
    }
    return pipes;
}

// With 512-byte packets a size of 1000 needs 1 + 1 packets and gives 1024, and a size of 0 still
// gives one packet. A result of 0 means too long, which StartRead turns into EINVAL.
std::size_t BulkReadLength(std::size_t size, std::size_t packetSize) noexcept
{
    // A packet size of 0 would otherwise divide by zero.
    const std::size_t packet = std::max<std::size_t>(packetSize, 1);
    // Counted in packets, so that rounding up cannot wrap.
    const std::size_t packets = std::max<std::size_t>(size / packet + (size % packet != 0), 1);
    // Comparing packet counts avoids an overflowing product. For 512-byte packets the limit is
    // 4194303, so a size of 0x7FFFFFFF, which rounds up to 4194304 packets, gives 0.
    return packets > CBulkDevice::kMaxTransferBytes / packet ? 0 : packets * packet;
}
