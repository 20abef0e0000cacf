/*
 * Stands in for the system's device list and uevent stream, so that tests can plug devices in and
 * out. One shared, locked state holds the raw devices: enumeration turns them into records, while
 * plugging and unplugging change the list and send an event to every open stream. Each stream
 * queues its events and signals them through a descriptor that can be polled. A stream gets only
 * what is sent after it was opened, so earlier devices have to come from an enumeration. The
 * static builders compose raw devices with paths and attributes shaped like those in sysfs.
 */
#include "tests/support/CFakeDeviceSource.h"

#include "platform/devices/DeviceRecordBuilder.h"
#include "platform/sys/CEvent.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>

class CFakeUeventStream;

struct CFakeDeviceSource::CState {
    mutable std::mutex mutex;
    std::vector<CRawDevice> devices;
    std::vector<std::string> consoles;
    // Plain pointers without ownership: a stream enters itself when built and leaves when
    // destroyed, both under the mutex, so the list may only be walked with the mutex held.
    std::vector<CFakeUeventStream*> streams;
    int enumerationError = 0;
    int ueventError = 0;
    // Written when an enumeration or an opening fails; a later success does not clear it.
    int lastError = 0;
    int enumerations = 0;
};

class CFakeUeventStream final : public CUeventSource {
    static constexpr int kHighFd = 900;

public:
    // Takes the state's mutex, so it must not be called by code that already holds it. The shared
    // pointer lets the stream outlive the source.
    explicit CFakeUeventStream(std::shared_ptr<CFakeDeviceSource::CState> state)
        : m_state(std::move(state))
    {
        std::lock_guard lock(m_state->mutex);
        m_state->streams.push_back(this);
    }

    ~CFakeUeventStream() override
    {
        std::lock_guard lock(m_state->mutex);
        std::erase(m_state->streams, this);
    }

    // A duplicated descriptor refers to the same open file as m_ready, so setting and resetting
    // that event shows here too.
    int Fd() const override { return m_pollFd.Get(); }

    bool Receive(CUevent& event) override
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return false;
        event = std::move(m_queue.front());
        m_queue.pop_front();
        // Reset only when the last event is taken, so the descriptor stays ready while others
        // wait. An event pushed meanwhile cannot be missed, because Push needs the same lock.
        if (m_queue.empty())
            m_ready.Reset();
        return true;
    }

    // Reached with the state's mutex held, so the lock order is state first, then stream. Code
    // under m_mutex must not lock the state.
    void Push(const CUevent& event)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(event);
        m_ready.Set();
    }

    // Closes the duplicate alone; m_ready and the queue remain, so Push and Receive still work
    // afterwards.
    void Break() { m_pollFd.Reset(); }

private:
    std::shared_ptr<CFakeDeviceSource::CState> m_state;
    std::mutex m_mutex;
    std::deque<CUevent> m_queue;
    CEvent m_ready;
    // The event under a number far above the ones in use, so that once Break closed it no new
    // descriptor takes the number and a wait on it fails for sure.
    CUniqueFd m_pollFd{::fcntl(m_ready.Fd(), F_DUPFD_CLOEXEC, kHighFd)};
};

namespace {

// The caller must hold state.mutex, which keeps the streams from going away during the loop. Each
// stream queues its own copy of the event.
void Broadcast(CFakeDeviceSource::CState& state, const CUevent& event)
{
    for (CFakeUeventStream* stream : state.streams)
        stream->Push(event);
}

// The interface number is hexadecimal text, while the name uses decimal without leading zeros:
// port path "1-2" with "0A" gives "1-2:1.10". Text that is no hexadecimal number makes std::stoi
// throw.
std::string InterfaceName(const CFakeUsb& usb)
{
    return usb.portPath + ":1." + std::to_string(std::stoi(usb.interfaceNumber, nullptr, 16));
}

std::string InterfacePath(const CFakeUsb& usb)
{
    return "/sys/devices/pci0000:00/0000:00:14.0/usb" + std::to_string(usb.bus) + "/" +
           usb.portPath + "/" + InterfaceName(usb);
}

// Empty texts are left out altogether, as sysfs has no such attribute for a device that lacks the
// string. The attribute maps are assigned anew, so a caller's own entries must be added
// afterwards.
void FillUsb(CRawDevice& raw, const CFakeUsb& usb)
{
    raw.usbDevice = {{"idVendor", usb.vendorId},
                     {"idProduct", usb.productId},
                     {"bcdDevice", "0600"},
                     {"busnum", std::to_string(usb.bus)},
                     {"devnum", std::to_string(usb.address)}};
    if (!usb.serial.empty())
        raw.usbDevice["serial"] = usb.serial;
    if (!usb.manufacturer.empty())
        raw.usbDevice["manufacturer"] = usb.manufacturer;
    if (!usb.product.empty())
        raw.usbDevice["product"] = usb.product;
    raw.usbInterface = {{"bInterfaceNumber", usb.interfaceNumber}};
    raw.usbDeviceName = usb.portPath;
    // Bus 1 and address 5 give "/dev/bus/usb/001/005". Even two ints of eleven characters need
    // only 13 + 11 + 1 + 11 + 1 = 37 bytes.
    char node[40];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", usb.bus, usb.address);
    raw.usbDeviceNode = node;
}

} // namespace

CFakeDeviceSource::CFakeDeviceSource(std::vector<CRawDevice> devices)
    : m_state(std::make_shared<CState>())
{
    m_state->devices = std::move(devices);
}

CFakeDeviceSource::~CFakeDeviceSource() = default;

bool CFakeDeviceSource::Enumerate(std::vector<CDeviceRecord>& records)
{
    std::lock_guard lock(m_state->mutex);
    // Counted before the failure check, so failed attempts are included.
    ++m_state->enumerations;
    if (m_state->enumerationError != 0) {
        m_state->lastError = m_state->enumerationError;
        return false;
    }
    for (const CRawDevice& device : m_state->devices)
        AddDeviceRecord(records, device);
    return true;
}

std::unique_ptr<CUeventSource> CFakeDeviceSource::OpenUevents()
{
    {
        // The lock ends with this inner block because the stream's constructor takes the same
        // mutex, which is not recursive; holding it longer would deadlock.
        std::lock_guard lock(m_state->mutex);
        if (m_state->ueventError != 0) {
            m_state->lastError = m_state->ueventError;
            return nullptr;
        }
    }
    return std::make_unique<CFakeUeventStream>(m_state);
}

int CFakeDeviceSource::LastError() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lastError;
}

void CFakeDeviceSource::SetDevices(std::vector<CRawDevice> devices)
{
    std::lock_guard lock(m_state->mutex);
    m_state->devices = std::move(devices);
}

void CFakeDeviceSource::Plug(const CRawDevice& device)
{
    // The list and the event change under one lock, so no enumeration can run between them.
    std::lock_guard lock(m_state->mutex);
    m_state->devices.push_back(device);
    Broadcast(*m_state, {EUeventAction::Add, device.sysPath, BuildDeviceRecord(device)});
}

void CFakeDeviceSource::Unplug(const std::string& sysPath)
{
    std::lock_guard lock(m_state->mutex);
    std::erase_if(m_state->devices,
                  [&](const CRawDevice& device) { return device.sysPath == sysPath; });
    // Sent even if no listed device has this path, and without a record, so a receiver has only
    // the path to go by.
    Broadcast(*m_state, {EUeventAction::Remove, sysPath, std::nullopt});
}

// Leaves the device list alone, so a test can send events that disagree with what an enumeration
// reports.
void CFakeDeviceSource::InjectUevent(EUeventAction action, const std::string& sysPath,
                                     const std::optional<CRawDevice>& device)
{
    std::lock_guard lock(m_state->mutex);
    CUevent event{action, sysPath, std::nullopt};
    if (device)
        event.record = BuildDeviceRecord(*device);
    Broadcast(*m_state, event);
}

void CFakeDeviceSource::FailEnumeration(int error)
{
    std::lock_guard lock(m_state->mutex);
    m_state->enumerationError = error;
}

void CFakeDeviceSource::FailUevents(int error)
{
    std::lock_guard lock(m_state->mutex);
    m_state->ueventError = error;
}

void CFakeDeviceSource::BreakUevents()
{
    std::lock_guard lock(m_state->mutex);
    // Affects the streams open now; one opened later gets a working descriptor.
    for (CFakeUeventStream* stream : m_state->streams)
        stream->Break();
}

int CFakeDeviceSource::EnumerationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->enumerations;
}

std::size_t CFakeDeviceSource::OpenStreamCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->streams.size();
}

CRawDevice CFakeDeviceSource::UsbTty(const std::string& kernelName, const std::string& driver,
                                     const CFakeUsb& usb, const std::string& portNumber)
{
    CRawDevice raw;
    raw.subsystem = "tty";
    raw.sysName = kernelName;
    raw.devNode = "/dev/" + kernelName;
    raw.driver = driver;
    // cdc_acm ttys sit on the interface; USB-serial ttys on a port device of their own.
    const bool onPort = driver != "cdc_acm";
    // On port 1-2, interface 00, ttyACM0 of cdc_acm ends in "/1-2:1.0/tty/ttyACM0", while ttyUSB0
    // of another driver ends in "/1-2:1.0/ttyUSB0/tty/ttyUSB0".
    raw.sysPath =
        InterfacePath(usb) + (onPort ? "/" + kernelName : std::string()) + "/tty/" + kernelName;
    // For cdc_acm the portNumber argument is ignored.
    if (onPort)
        raw.portNumber = portNumber;
    FillUsb(raw, usb);
    return raw;
}

CRawDevice CFakeDeviceSource::SerialTty(const std::string& kernelName, const std::string& driver,
                                        const std::string& uartType)
{
    CRawDevice raw;
    raw.subsystem = "tty";
    raw.sysName = kernelName;
    raw.devNode = "/dev/" + kernelName;
    raw.driver = driver;
    raw.sysPath = "/sys/devices/platform/serial8250/serial8250:0/serial8250:0." + kernelName +
                  "/tty/" + kernelName;
    raw.attributes = {{"type", uartType}};
    return raw;
}

CRawDevice CFakeDeviceSource::VirtualTty(const std::string& kernelName)
{
    CRawDevice raw;
    raw.subsystem = "tty";
    raw.sysName = kernelName;
    raw.devNode = "/dev/" + kernelName;
    raw.sysPath = "/sys/devices/virtual/tty/" + kernelName;
    return raw;
}

CRawDevice CFakeDeviceSource::UsbHidraw(const std::string& kernelName, const CFakeUsb& usb,
                                        const std::vector<std::uint8_t>& reportDescriptor)
{
    CRawDevice raw;
    raw.subsystem = "hidraw";
    raw.sysName = kernelName;
    raw.devNode = "/dev/" + kernelName;
    raw.driver = "hid-generic";
    const std::string hidName = "0003:" + usb.vendorId + ":" + usb.productId + ".0001";
    raw.sysPath = InterfacePath(usb) + "/" + hidName + "/hidraw/" + kernelName;
    // HID_ID has eight digits for vendor and product, so the four zeros fit ids of four digits:
    // 1234 and 5678 give "0003:00001234:00005678".
    raw.hid = {{"HID_ID", "0003:0000" + usb.vendorId + ":0000" + usb.productId},
               {"HID_NAME", usb.manufacturer + " " + usb.product}};
    if (!usb.serial.empty())
        raw.hid["HID_UNIQ"] = usb.serial;
    raw.reportDescriptor = reportDescriptor;
    FillUsb(raw, usb);
    return raw;
}

CRawDevice CFakeDeviceSource::UsbBulkInterface(const CFakeUsb& usb,
                                               const std::string& interfaceClass,
                                               const std::string& driver)
{
    CRawDevice raw;
    raw.subsystem = "usb";
    raw.devType = "usb_interface";
    raw.sysName = InterfaceName(usb);
    raw.sysPath = InterfacePath(usb);
    raw.driver = driver;
    // Must come before the class entries below, because it replaces the whole usbInterface map.
    FillUsb(raw, usb);
    raw.usbInterface["bInterfaceClass"] = interfaceClass;
    raw.usbInterface["bInterfaceSubClass"] = "00";
    raw.usbInterface["bInterfaceProtocol"] = "00";
    // The top bit of an endpoint address marks the direction towards the host: 81 is endpoint 1
    // in, 02 endpoint 2 out and 83 endpoint 3 in.
    raw.endpoints = {{"Bulk", "in", "81"}, {"Bulk", "out", "02"}, {"Interrupt", "in", "83"}};
    return raw;
}

std::vector<std::string> CFakeDeviceSource::ActiveConsoles() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->consoles;
}

// Sends no event; the new names show at the next call of ActiveConsoles.
void CFakeDeviceSource::SetActiveConsoles(std::vector<std::string> names)
{
    std::lock_guard lock(m_state->mutex);
    m_state->consoles = std::move(names);
}
