// libudev side of the enumeration and of the uevent stream. Reads sysfs only: no device node
// is opened here.
#include "platform/devices/CUdevDeviceSource.h"

#include "platform/devices/DeviceRecordBuilder.h"
#include "platform/sys/CUniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <span>
#include <string_view>
#include <unistd.h>

namespace {

// Turns libudev devices into plain records, either by scanning what is present or by following a
// monitor socket event by event. Both paths meet in ReadRawDevice, which copies the properties of
// a device and of its USB, HID or driver parents out of sysfs, and both leave the judging of that
// raw data to the record builder. The scan narrows the devices itself with IsCandidate, while the
// monitor has an equivalent filter on its socket. Each scan and each event stream owns its libudev
// context, so the error code is the only state the source object keeps.
template <auto Unref>
struct CUnref {
    template <typename T>
    void operator()(T* object) const noexcept
    {
        Unref(object);
    }
};

using CUdevPtr = std::unique_ptr<udev, CUnref<udev_unref>>;
using CEnumeratePtr = std::unique_ptr<udev_enumerate, CUnref<udev_enumerate_unref>>;
using CDevicePtr = std::unique_ptr<udev_device, CUnref<udev_device_unref>>;
using CMonitorPtr = std::unique_ptr<udev_monitor, CUnref<udev_monitor_unref>>;

// OpenUevents names the same three subsystems in its own filters, so a subsystem added here must
// be added there too, or its devices are found by a scan but never announced.
constexpr const char* kSubsystems[] = {"tty", "hidraw", "usb"};
constexpr const char* kInterfaceAttributes[] = {
    "bInterfaceNumber", "bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol", "interface"};
constexpr const char* kUsbDeviceAttributes[] = {"idVendor",     "idProduct", "bcdDevice", "serial",
                                                "manufacturer", "product",   "busnum",    "devnum"};
constexpr const char* kTtyAttributes[] = {"type"};
// These are uevent properties of the HID parent and not files of their own in sysfs, hence the
// property call in ReadRawDevice instead of ReadAttributes.
constexpr const char* kHidProperties[] = {"HID_ID", "HID_NAME", "HID_UNIQ"};
// Parents a tty may sit below before its driver's device; deeper chains are not ports.
constexpr int kMaxParentDepth = 8;
// Larger than any report descriptor the HID layer accepts (4096 bytes).
constexpr std::size_t kMaxSysfsFile = 8192;
// A burst of plug events must not overflow the socket before the monitor thread reads it.
constexpr int kReceiveBufferBytes = 1 << 20;

// libudev answers null for a value a device lacks, and building a std::string from null is
// undefined, so the getters whose result is stored or compared go through here.
std::string Text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// Reads a small sysfs file whole; empty when it is missing or unreadable.
std::string ReadSysfsFile(const std::string& path)
{
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    std::string content;
    if (!fd)
        return content;
    char buffer[1024];
    // The size is tested before a read and not after it, so short reads can take the content up to
    // 1023 bytes past the limit: 8191 bytes still allow one more read of 1024.
    while (content.size() < kMaxSysfsFile) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a real error both end the loop, and whatever was read before is
        // returned.
        if (got <= 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

// sysfs ends a text attribute with a newline, which would break comparisons with plain words. Only
// the end is trimmed, so "Bulk\n" becomes "Bulk" and inner spaces stay. Not for binary files,
// whose last byte may well be 0x0a.
std::string ReadSysfsText(const std::string& path)
{
    std::string text = ReadSysfsFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// An attribute the device lacks leaves no key in the map, so a reader can tell a missing value
// from an empty one.
void ReadAttributes(udev_device* device, std::span<const char* const> names, CRawAttributes& into)
{
    for (const char* name : names)
        if (const char* value = udev_device_get_sysattr_value(device, name))
            into[name] = value;
}

// Walks up from the parent and returns the first driver found outside "serial-base". With two such
// core devices in between, the third step gives the driver. The parents belong to the device
// passed in and must not be unreferenced. Empty when the chain ends or the depth limit is reached
// first.
std::string DriverBehind(udev_device* device)
{
    udev_device* parent = udev_device_get_parent(device);
    for (int depth = 0; parent && depth < kMaxParentDepth; ++depth) {
        // Since Linux 6.5 a serial-core tty sits below the core's own "port" and "ctrl"
        // devices; the port's driver is above them.
        if (Text(udev_device_get_subsystem(parent)) != "serial-base")
            if (const char* driver = udev_device_get_driver(parent))
                return driver;
        parent = udev_device_get_parent(parent);
    }
    return {};
}

void ReadEndpoints(const std::string& interfacePath, std::vector<CRawEndpoint>& endpoints)
{
    DIR* folder = ::opendir(interfacePath.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // An endpoint is a subfolder such as "ep_81"; the other entries are the interface's own
        // attributes.
        if (!name.starts_with("ep_"))
            continue;
        const std::string path = interfacePath + "/" + entry->d_name;
        // A file that cannot be read gives an empty string, and the endpoint is still added. The
        // order is that of readdir, which promises none.
        endpoints.push_back({ReadSysfsText(path + "/type"), ReadSysfsText(path + "/direction"),
                             ReadSysfsText(path + "/bEndpointAddress")});
    }
    ::closedir(folder);
}

// The result holds copies only, so it may outlive the device and its context. Fields that do not
// apply to the device stay empty.
CRawDevice ReadRawDevice(udev_device* device)
{
    CRawDevice raw;
    raw.subsystem = Text(udev_device_get_subsystem(device));
    raw.devType = Text(udev_device_get_devtype(device));
    raw.sysName = Text(udev_device_get_sysname(device));
    raw.sysPath = Text(udev_device_get_syspath(device));
    raw.devNode = Text(udev_device_get_devnode(device));
    udev_list_entry* link = nullptr;
    udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(device))
        raw.devLinks.push_back(Text(udev_list_entry_get_name(link)));

    // libudev's parent search starts above the device and never returns the device itself. An
    // interface must therefore read its own attributes and driver, while a tty or hidraw node
    // takes them from its parents.
    const bool isInterface = raw.subsystem == "usb" && raw.devType == "usb_interface";
    if (isInterface) {
        raw.driver = Text(udev_device_get_driver(device));
        ReadAttributes(device, kInterfaceAttributes, raw.usbInterface);
        ReadEndpoints(raw.sysPath, raw.endpoints);
    } else {
        raw.driver = DriverBehind(device);
        if (udev_device* interface =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface"))
            ReadAttributes(interface, kInterfaceAttributes, raw.usbInterface);
    }
    if (raw.subsystem == "tty") {
        ReadAttributes(device, kTtyAttributes, raw.attributes);
        // Only the direct parent is asked, because the port number of a converter is an attribute
        // of the usb-serial port right above the tty.
        udev_device* parent = udev_device_get_parent(device);
        if (parent && Text(udev_device_get_subsystem(parent)) == "usb-serial")
            raw.portNumber = Text(udev_device_get_sysattr_value(parent, "port_number"));
    }
    if (raw.subsystem == "hidraw")
        if (udev_device* hid =
                udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr)) {
            for (const char* name : kHidProperties)
                if (const char* value = udev_device_get_property_value(hid, name))
                    raw.hid[name] = value;
            // Read as raw bytes, untrimmed: a report descriptor is binary and may hold zeros or
            // end in a byte that looks like a newline.
            const std::string descriptor =
                ReadSysfsFile(Text(udev_device_get_syspath(hid)) + "/report_descriptor");
            raw.reportDescriptor.assign(descriptor.begin(), descriptor.end());
        }
    // Finds the whole USB device above an interface as well as above a tty or hidraw node. A port
    // that is not on USB has no such parent, and its USB fields stay empty.
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
        ReadAttributes(usb, kUsbDeviceAttributes, raw.usbDevice);
        raw.usbDeviceName = Text(udev_device_get_sysname(usb));
        raw.usbDeviceNode = Text(udev_device_get_devnode(usb));
    }
    return raw;
}

// The scan matches the usb subsystem as a whole, which brings in the devices and hubs besides
// their interfaces. Only the interfaces pass here; tty and hidraw entries pass whatever their
// type.
bool IsCandidate(udev_device* device)
{
    const std::string subsystem = Text(udev_device_get_subsystem(device));
    return subsystem != "usb" || Text(udev_device_get_devtype(device)) == "usb_interface";
}

class CUdevUeventSource final : public CUeventSource {
public:
    CUdevUeventSource(CUdevPtr udev, CMonitorPtr monitor)
        : m_udev(std::move(udev)), m_monitor(std::move(monitor))
    {}

    // The descriptor belongs to the monitor and is closed with it, so the caller may poll it but
    // must not close it.
    int Fd() const override { return udev_monitor_get_fd(m_monitor.get()); }

    bool Receive(CUevent& event) override
    {
        // Without a device the event is left untouched, so the caller must not look at it after
        // false.
        const CDevicePtr device(udev_monitor_receive_device(m_monitor.get()));
        if (!device)
            return false;
        const std::string action = Text(udev_device_get_action(device.get()));
        event.sysPath = Text(udev_device_get_syspath(device.get()));
        // A caller may reuse one event object; without the reset a removal could still carry the
        // record of an earlier arrival.
        event.record.reset();
        if (action == "add") {
            event.action = EUeventAction::Add;
            event.record = BuildDeviceRecord(ReadRawDevice(device.get()));
        } else if (action == "remove") {
            // The sysfs entries of a removed device are going or gone, so no record is built and
            // the listener has to recognise the device by sysPath.
            event.action = EUeventAction::Remove;
        } else {
            // Actions such as "change" or "bind" still return true, since false would tell a
            // draining listener that the queue is empty.
            event.action = EUeventAction::Other;
        }
        return true;
    }

private:
    // Members are destroyed in reverse order, so the monitor goes before the context it was made
    // from.
    CUdevPtr m_udev;
    CMonitorPtr m_monitor;
};

} // namespace

// Appends to the records without clearing them. The failing returns all come before the first
// record is added, so false leaves the vector as it was.
bool CUdevDeviceSource::Enumerate(std::vector<CDeviceRecord>& records)
{
    // A context per call: libudev objects are not shared between threads.
    const CUdevPtr context(udev_new());
    if (!context) {
        // ENOMEM stands in when errno is zero, so that a failure is not stored as "no error".
        m_lastError = errno ? errno : ENOMEM;
        return false;
    }
    const CEnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate) {
        m_lastError = errno ? errno : ENOMEM;
        return false;
    }
    for (const char* subsystem : kSubsystems)
        udev_enumerate_add_match_subsystem(enumerate.get(), subsystem);
    if (const int result = udev_enumerate_scan_devices(enumerate.get()); result < 0) {
        // libudev returns a negative errno value here, while LastError() holds positive ones.
        m_lastError = -result;
        return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        // A device that vanished since the scan gives no object and is skipped.
        const CDevicePtr device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device && IsCandidate(device.get()))
            AddDeviceRecord(records, ReadRawDevice(device.get()));
    }
    // Success does not reset m_lastError, so its value means something only after a call that
    // failed.
    return true;
}

std::unique_ptr<CUeventSource> CUdevDeviceSource::OpenUevents()
{
    // Not const, unlike the context in Enumerate, because it is moved into the returned source. On
    // an early return it is released here.
    CUdevPtr context(udev_new());
    if (!context) {
        m_lastError = errno ? errno : ENOMEM;
        return nullptr;
    }
    // udev's events come after its rules ran (nodes, links, database); without a daemon the
    // kernel's own events are all there is.
    const bool daemonRuns = ::access("/run/udev/control", F_OK) == 0;
    CMonitorPtr monitor(
        udev_monitor_new_from_netlink(context.get(), daemonRuns ? "udev" : "kernel"));
    if (!monitor) {
        m_lastError = errno ? errno : ENOMEM;
        return nullptr;
    }
    // The filters come before udev_monitor_enable_receiving, which installs them on the socket, so
    // unwanted events do not get queued first. For usb only interfaces are let through, as
    // IsCandidate does for the scan.
    udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", "usb_interface");
    udev_monitor_set_receive_buffer_size(monitor.get(), kReceiveBufferBytes);
    if (const int result = udev_monitor_enable_receiving(monitor.get()); result < 0) {
        m_lastError = -result;
        return nullptr;
    }
    return std::make_unique<CUdevUeventSource>(std::move(context), std::move(monitor));
}
