// The libusb bulk device.
//
// Opening: the device enumeration resolves the path (a USB interface identity) to the usbfs
// node of the device where it is now; libusb opens the device with that bus number and address
// and claims the interface, unless a kernel driver serves it.
//
// Transfers: every open device has a libusb context of its own and one event thread that runs
// libusb_handle_events until the device closes. Transfers are asynchronous; the completion
// callback (on that thread) records the result and sets the pipe's CEvent, so readers and
// writers wait with WaitForAny on that event beside their stop, abort and restart events,
// exactly as on an overlapped handle. Cancelling is libusb_cancel_transfer followed by a wait
// for the callback, which libusb always delivers (cancelled, completed or device gone); only
// then is the record reused or freed. libusb's poll descriptors stay inside libusb, and
// synchronous transfers are not used because nothing could end them early.
#include "platform/usb/CLibusbBulkDevice.h"

#include "platform/devices/CUdevDeviceSource.h"
#include "platform/devices/CUsbIdentity.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <libusb.h>
#include <new>
#include <optional>
#include <string_view>

namespace {

// Gone is the outcome that takes the port off line: the device left, or it stopped taking
// part in transfers (Linux reports a device that drops off the bus in mid-transfer as an I/O
// error before the disconnect is seen).
CIoResult ResultOfError(int libusbError, std::size_t length = 0)
{
    const bool gone = libusbError == LIBUSB_ERROR_NO_DEVICE || libusbError == LIBUSB_ERROR_IO;
    return {gone ? EIoOutcome::Gone : EIoOutcome::Failed, length, ErrnoFromLibusb(libusbError)};
}

CIoResult ResultOfTransfer(const libusb_transfer& transfer)
{
    const auto length = static_cast<std::size_t>(std::max(transfer.actual_length, 0));
    switch (transfer.status) {
    case LIBUSB_TRANSFER_COMPLETED: return {EIoOutcome::Done, length, 0};
    case LIBUSB_TRANSFER_CANCELLED: return {EIoOutcome::Stopped, length, ECANCELED};
    case LIBUSB_TRANSFER_NO_DEVICE: return ResultOfError(LIBUSB_ERROR_NO_DEVICE, length);
    case LIBUSB_TRANSFER_ERROR: return ResultOfError(LIBUSB_ERROR_IO, length);
    case LIBUSB_TRANSFER_STALL: return ResultOfError(LIBUSB_ERROR_PIPE, length);
    case LIBUSB_TRANSFER_OVERFLOW: return ResultOfError(LIBUSB_ERROR_OVERFLOW, length);
    case LIBUSB_TRANSFER_TIMED_OUT: return ResultOfError(LIBUSB_ERROR_TIMEOUT, length);
    }
    return ResultOfError(LIBUSB_ERROR_OTHER, length);
}

// Bus number and device address of a usbfs node "/dev/bus/usb/001/004".
bool ParseUsbNode(std::string_view node, int& bus, int& address)
{
    constexpr std::string_view kPrefix = "/dev/bus/usb/";
    if (!node.starts_with(kPrefix))
        return false;
    node.remove_prefix(kPrefix.size());
    const char* end = node.data() + node.size();
    const auto [slash, busError] = std::from_chars(node.data(), end, bus);
    if (busError != std::errc() || slash == end || *slash != '/')
        return false;
    const auto [last, addressError] = std::from_chars(slash + 1, end, address);
    return addressError == std::errc() && last == end;
}

} // namespace

std::unique_ptr<CBulkDevice> CLibusbBulkDevice::Open(const std::string& path, int& error)
{
    const std::optional<CUsbIdentity> identity = CUsbIdentity::Parse(path);
    if (!identity || identity->kind != EDeviceKind::UsbInterface || identity->interfaceNumber < 0 ||
        identity->interfaceNumber > 255) {
        error = EINVAL;
        return nullptr;
    }
    // The device enumeration knows where the identity's device is now, also when it moved to
    // another socket; libusb then finds it by bus number and device address.
    CUdevDeviceSource source;
    const std::string node = source.ResolveNode(path);
    int bus = 0;
    int address = 0;
    if (!ParseUsbNode(node, bus, address)) {
        error = source.LastError() != 0 ? source.LastError() : ENOENT;
        return nullptr;
    }
    std::unique_ptr<CLibusbBulkDevice> device(new (std::nothrow) CLibusbBulkDevice);
    if (!device || !device->m_readPipe.idle.IsValid() || !device->m_writePipe.idle.IsValid()) {
        error = ENOMEM;
        return nullptr;
    }
    device->m_context = CreateLibusbContext(error);
    if (!device->m_context)
        return nullptr;
    const CLibusbDeviceList devices(device->m_context.get());
    if (devices.Error() != 0) {
        error = devices.Error();
        return nullptr;
    }
    libusb_device* found = devices.Find(bus, address);
    if (!found) {
        // It was there a moment ago.
        error = ENODEV;
        return nullptr;
    }
    const CLibusbConfigPtr config = GetActiveConfig(found);
    const libusb_interface_descriptor* setting =
        config ? FindInterface(*config, static_cast<std::uint8_t>(identity->interfaceNumber))
               : nullptr;
    const CBulkPipes pipes = setting ? FindBulkPipes(*setting) : CBulkPipes{};
    if (pipes.in == 0) {
        error = ENOENT;
        return nullptr;
    }

    device->m_handle = OpenLibusbDevice(found, error);
    if (!device->m_handle)
        return nullptr;
    device->m_interface = identity->interfaceNumber;
    device->m_readPipe.endpoint = pipes.in;
    device->m_readPipe.packetSize = pipes.inPacketSize;
    device->m_outEndpoint = pipes.out;
    if (!device->Start(error))
        return nullptr;
    return device;
}

bool CLibusbBulkDevice::Start(int& error)
{
    // An interface that a kernel driver serves belongs to that driver; it is not taken away.
    const int driver = libusb_kernel_driver_active(m_handle.get(), m_interface);
    if (driver == 1) {
        error = EBUSY;
        return false;
    }
    if (driver < 0 && driver != LIBUSB_ERROR_NOT_SUPPORTED) {
        error = ErrnoFromLibusb(driver);
        return false;
    }
    const int claimed = libusb_claim_interface(m_handle.get(), m_interface);
    if (claimed < 0) {
        error = ErrnoFromLibusb(claimed);
        return false;
    }
    m_bClaimed = true;
    m_readPipe.transfer = AllocateLibusbTransfer();
    m_writePipe.transfer = AllocateLibusbTransfer();
    if (!m_readPipe.transfer || !m_writePipe.transfer) {
        error = ENOMEM;
        return false;
    }
    m_readPipe.idle.Set();
    m_writePipe.idle.Set();
    if (!m_eventThread.Start([this] { RunEvents(); })) {
        error = m_eventThread.LastError();
        return false;
    }
    return true;
}

CLibusbBulkDevice::~CLibusbBulkDevice()
{
    if (m_eventThread.IsRunning()) {
        Cancel(m_readPipe);
        Cancel(m_writePipe);
        m_bStopping = true;
        libusb_interrupt_event_handler(m_context.get());
        m_eventThread.Join();
    }
    if (m_bClaimed)
        libusb_release_interface(m_handle.get(), m_interface);
    // The transfers go, then the handle, then the context: the members' order.
}

void CLibusbBulkDevice::RunEvents()
{
    while (!m_bStopping)
        libusb_handle_events_completed(m_context.get(), nullptr);
}

CIoResult CLibusbBulkDevice::OpenWritePipe()
{
    if (m_outEndpoint == 0)
        return {EIoOutcome::Failed, 0, ENOENT};
    m_writePipe.endpoint = m_outEndpoint;
    return {EIoOutcome::Done, 0, 0};
}

CIoResult CLibusbBulkDevice::StartRead(std::size_t size)
{
    Cancel(m_readPipe);
    const std::size_t length = BulkReadLength(size, m_readPipe.packetSize);
    if (length == 0)
        return {EIoOutcome::Failed, 0, EINVAL};
    if (!Reserve(m_readPipe, length))
        return {EIoOutcome::Failed, 0, ENOMEM};
    return Submit(m_readPipe, length);
}

CIoResult CLibusbBulkDevice::StartWrite(const std::uint8_t* data, std::size_t size)
{
    if (m_writePipe.endpoint == 0)
        return {EIoOutcome::Failed, 0, EBADF};
    Cancel(m_writePipe);
    if (size > kMaxTransferBytes)
        return {EIoOutcome::Failed, 0, EINVAL};
    if (!Reserve(m_writePipe, size))
        return {EIoOutcome::Failed, 0, ENOMEM};
    if (size > 0)
        std::memcpy(m_writePipe.buffer.get(), data, size);
    return Submit(m_writePipe, size);
}

bool CLibusbBulkDevice::Reserve(CPipe& pipe, std::size_t length)
{
    if (pipe.capacity >= length && pipe.buffer)
        return true;
    // A zero-length write still needs a valid address.
    const std::size_t bytes = std::max<std::size_t>(length, 1);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bytes]);
    if (!buffer)
        return false;
    pipe.buffer = std::move(buffer);
    pipe.capacity = length;
    return true;
}

CIoResult CLibusbBulkDevice::Submit(CPipe& pipe, std::size_t length)
{
    libusb_fill_bulk_transfer(pipe.transfer.get(), m_handle.get(), pipe.endpoint, pipe.buffer.get(),
                              static_cast<int>(length), &CLibusbBulkDevice::OnTransferDone, &pipe,
                              0);
    pipe.idle.Reset();
    {
        std::lock_guard guard(pipe.lock);
        pipe.inFlight = true;
    }
    const int submitted = libusb_submit_transfer(pipe.transfer.get());
    if (submitted < 0) {
        std::lock_guard guard(pipe.lock);
        pipe.inFlight = false;
        pipe.last = ResultOfError(submitted);
        pipe.idle.Set();
        return pipe.last;
    }
    return {EIoOutcome::Pending, 0, 0};
}

void CLibusbBulkDevice::OnTransferDone(libusb_transfer* transfer)
{
    CPipe& pipe = *static_cast<CPipe*>(transfer->user_data);
    std::lock_guard guard(pipe.lock);
    pipe.last = ResultOfTransfer(*transfer);
    pipe.inFlight = false;
    pipe.idle.Set();
}

CIoResult CLibusbBulkDevice::Finish(CPipe& pipe)
{
    std::lock_guard guard(pipe.lock);
    if (pipe.inFlight)
        return {EIoOutcome::Pending, 0, 0};
    return pipe.last;
}

CIoResult CLibusbBulkDevice::Cancel(CPipe& pipe)
{
    {
        std::lock_guard guard(pipe.lock);
        if (!pipe.inFlight)
            return pipe.last;
    }
    // LIBUSB_ERROR_NOT_FOUND means the transfer is ending anyway; its callback still comes.
    libusb_cancel_transfer(pipe.transfer.get());
    pipe.idle.Wait(-1);
    return Finish(pipe);
}
