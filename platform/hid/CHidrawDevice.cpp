// hidraw: reports through read/write on the node, the descriptor and feature reports through
// its ioctls, texts and version from sysfs, further USB strings through libusb.
#include "platform/hid/CHidrawDevice.h"

#include "platform/devices/DeviceText.h"
#include "platform/hid/CHidDescriptorParser.h"
#include "platform/hid/UsbStringDescriptor.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using CClock = std::chrono::steady_clock;

bool IsGoneError(int error)
{
    return error == EIO || error == ENODEV || error == ENXIO || error == ESHUTDOWN;
}

CIoResult Done(std::size_t length)
{
    return {EIoOutcome::Done, length, 0};
}

CIoResult FromErrno(int error)
{
    return {IsGoneError(error) ? EIoOutcome::Gone : EIoOutcome::Failed, 0, error};
}

int Ioctl(int fd, unsigned long request, void* argument)
{
    for (;;) {
        const int result = ::ioctl(fd, request, argument);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// What is left of a wait of timeoutMs begun at start; negative stays "no limit".
int RemainingMs(CClock::time_point start, int timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(CClock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

// Waits for the device or stop. Done means "try the device again"; hangup tells that the
// device reported a hang-up, so that a following EAGAIN means gone, not busy.
CIoResult WaitForDevice(int fd, CWaitItem::EFor what, const CEvent& stop, int timeoutMs,
                        bool& hangup)
{
    const CWaitItem items[] = {CWaitItem::Of(stop), {fd, what}};
    const CWaitResult waited = WaitForAny(items, timeoutMs);
    switch (waited.outcome) {
    case EWaitOutcome::Timeout: return {EIoOutcome::Timeout};
    case EWaitOutcome::Failed: return {EIoOutcome::Failed, 0, waited.error};
    case EWaitOutcome::Ready: break;
    }
    if (waited.index == 0)
        return {EIoOutcome::Stopped};
    hangup = waited.hangup;
    return Done(0);
}

} // namespace

std::unique_ptr<CHidDevice> CHidrawDevice::Open(const std::string& path, EHidAccess access,
                                                int& error)
{
    error = 0;
    const int flags =
        (access == EHidAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    CUniqueFd fd(::open(path.c_str(), flags));
    if (!fd) {
        error = errno;
        // Queries still work through sysfs where the user may not open the node itself.
        const bool refused = error == EACCES || error == EPERM;
        if (access == EHidAccess::ReadWrite || !refused || !CHidSysfsInfo::Load(path).found)
            return nullptr;
        error = 0;
        return std::make_unique<CHidrawDevice>(CUniqueFd(), path, false);
    }
    auto device = std::make_unique<CHidrawDevice>(std::move(fd), path, false);
    CHidCaps caps;
    const CIoResult described = device->GetCaps(caps);
    if (!described.Ok() && access == EHidAccess::ReadWrite) {
        error = described.error;
        return nullptr;
    }
    device->m_usesReportIds = caps.usesReportIds;
    return device;
}

CHidrawDevice::CHidrawDevice(CUniqueFd fd, std::string path, bool usesReportIds)
    : m_fd(std::move(fd)), m_path(std::move(path)), m_usesReportIds(usesReportIds)
{}

const CHidSysfsInfo& CHidrawDevice::Sysfs()
{
    if (!m_sysfsLoaded) {
        m_sysfs = CHidSysfsInfo::Load(m_path);
        m_sysfsLoaded = true;
    }
    return m_sysfs;
}

CIoResult CHidrawDevice::GetAttributes(CHidAttributes& attributes)
{
    attributes = {};
    hidraw_devinfo info{};
    const int asked = m_fd ? Ioctl(m_fd.Get(), HIDIOCGRAWINFO, &info) : -1;
    const int error = asked == 0 ? 0 : m_fd ? errno : ENODEV;
    if (asked == 0) {
        attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
        attributes.productId = static_cast<std::uint16_t>(info.product);
    } else if (Sysfs().haveIds) {
        attributes.vendorId = m_sysfs.vendorId;
        attributes.productId = m_sysfs.productId;
    } else {
        return FromErrno(error);
    }
    attributes.versionNumber = Sysfs().versionNumber;
    return Done(0);
}

CIoResult CHidrawDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    descriptor.clear();
    if (m_fd) {
        int size = 0;
        if (Ioctl(m_fd.Get(), HIDIOCGRDESCSIZE, &size) != 0)
            return FromErrno(errno);
        hidraw_report_descriptor raw{};
        raw.size = static_cast<__u32>(std::clamp(size, 0, HID_MAX_DESCRIPTOR_SIZE));
        if (Ioctl(m_fd.Get(), HIDIOCGRDESC, &raw) != 0)
            return FromErrno(errno);
        descriptor.assign(raw.value, raw.value + raw.size);
        return Done(descriptor.size());
    }
    // The sysfs copy is readable by every user.
    if (Sysfs().descriptorPath.empty())
        return FromErrno(ENODEV);
    std::ifstream file(m_sysfs.descriptorPath, std::ios::binary);
    if (!file)
        return FromErrno(ENOENT);
    descriptor.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return Done(descriptor.size());
}

bool CHidrawDevice::GetProductString(std::string& text)
{
    // The USB product string names the device alone; HID_NAME adds the maker in front.
    const std::string& raw = Sysfs().usbProduct.empty() ? m_sysfs.hidName : m_sysfs.usbProduct;
    text = CleanDeviceText(raw);
    return !text.empty();
}

bool CHidrawDevice::GetSerialNumberString(std::string& text)
{
    const std::string& raw = Sysfs().usbSerial.empty() ? m_sysfs.hidUniq : m_sysfs.usbSerial;
    text = CleanDeviceText(raw);
    return !text.empty();
}

bool CHidrawDevice::GetIndexedString(int index, std::string& text)
{
    text.clear();
    if (!Sysfs().onUsb)
        return false;
    return ReadUsbStringDescriptor(m_sysfs.usbBusNumber, m_sysfs.usbDeviceAddress, index, text) &&
           !text.empty();
}

bool CHidrawDevice::GetInterfaceNumber(std::string& text)
{
    text = Sysfs().usbInterfaceNumber;
    return !text.empty();
}

CIoResult CHidrawDevice::ReadInputReport(std::span<std::uint8_t> buffer, const CEvent& stop,
                                         int timeoutMs)
{
    // The kernel omits the report id for devices without numbered reports; put a 0 in front
    // so every port class sees the same layout.
    const std::size_t prefix = m_usesReportIds ? 0 : 1;
    if (!m_fd || buffer.size() <= prefix)
        return {EIoOutcome::Failed, 0, m_fd ? EINVAL : EBADF};
    const auto start = CClock::now();
    bool hangup = false;
    for (;;) {
        const ssize_t got = ::read(m_fd.Get(), buffer.data() + prefix, buffer.size() - prefix);
        if (got > 0) {
            if (prefix)
                buffer[0] = 0;
            return Done(static_cast<std::size_t>(got) + prefix);
        }
        const int error = got == 0 ? ENODEV : errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            return {IsGoneError(error) || got == 0 ? EIoOutcome::Gone : EIoOutcome::Failed, 0,
                    error};
        if (hangup)
            return {EIoOutcome::Gone, 0, ENODEV};
        const CIoResult waited = WaitForDevice(m_fd.Get(), CWaitItem::EFor::Readable, stop,
                                               RemainingMs(start, timeoutMs), hangup);
        if (!waited.Ok())
            return waited;
    }
}

CIoResult CHidrawDevice::WriteOutputReport(std::span<const std::uint8_t> report, const CEvent& stop,
                                           int timeoutMs)
{
    // hidraw takes the report id in byte 0 also for unnumbered reports (it sends the rest
    // alone when that byte is 0), so the report goes out as it stands.
    if (!m_fd || report.empty())
        return {EIoOutcome::Failed, 0, m_fd ? EINVAL : EBADF};
    const auto start = CClock::now();
    bool hangup = false;
    for (;;) {
        const ssize_t written = ::write(m_fd.Get(), report.data(), report.size());
        if (written == static_cast<ssize_t>(report.size()))
            return Done(report.size());
        // A report is one transfer: a part of it written cannot be completed by a second write.
        const int error = written >= 0 ? EMSGSIZE : errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            return FromErrno(error);
        if (hangup)
            return {EIoOutcome::Gone, 0, ENODEV};
        const CIoResult waited = WaitForDevice(m_fd.Get(), CWaitItem::EFor::Writable, stop,
                                               RemainingMs(start, timeoutMs), hangup);
        if (!waited.Ok())
            return waited;
    }
}

CIoResult CHidrawDevice::SetFeature(std::span<const std::uint8_t> report)
{
    if (!m_fd || report.empty())
        return {EIoOutcome::Failed, 0, m_fd ? EINVAL : EBADF};
    // The ioctl's argument is not const, but the kernel only reads it for a set.
    const int sent =
        Ioctl(m_fd.Get(), HIDIOCSFEATURE(report.size()), const_cast<std::uint8_t*>(report.data()));
    if (sent < 0)
        return FromErrno(errno);
    return Done(static_cast<std::size_t>(sent));
}

CIoResult CHidrawDevice::GetFeature(std::span<std::uint8_t> buffer)
{
    if (!m_fd || buffer.empty())
        return {EIoOutcome::Failed, 0, m_fd ? EINVAL : EBADF};
    // The answer keeps the report id in byte 0, also the 0 of unnumbered reports.
    const int got = Ioctl(m_fd.Get(), HIDIOCGFEATURE(buffer.size()), buffer.data());
    if (got < 0)
        return FromErrno(errno);
    return Done(static_cast<std::size_t>(got));
}
