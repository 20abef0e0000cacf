#pragma once
// A device source over a table of device shapes, for tests: enumeration builds the records
// from the table as the real source does from sysfs, and Plug / Unplug / InjectUevent feed
// every uevent stream opened on it, as the kernel would.

#include "platform/devices/CDeviceSource.h"
#include "platform/devices/CRawDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The USB side of a shape; texts as sysfs holds them.
struct CFakeUsb {
    std::string vendorId = "0403";
    std::string productId = "6001";
    std::string serial;
    std::string manufacturer;
    std::string product;
    std::string portPath = "1-1";
    std::string interfaceNumber = "00";
    int bus = 1;
    int address = 2;
};

class CFakeDeviceSource final : public CDeviceSource {
public:
    explicit CFakeDeviceSource(std::vector<CRawDevice> devices = {});
    ~CFakeDeviceSource() override;

    bool Enumerate(std::vector<CDeviceRecord>& records) override;
    std::unique_ptr<CUeventSource> OpenUevents() override;
    int LastError() const override;
    // None unless the test names some.
    std::vector<std::string> ActiveConsoles() const override;
    void SetActiveConsoles(std::vector<std::string> names);

    // Replaces the table; no events.
    void SetDevices(std::vector<CRawDevice> devices);
    // Adds the device and sends "add" (with its record) to every open stream.
    void Plug(const CRawDevice& device);
    // Removes the device and sends "remove" to every open stream.
    void Unplug(const std::string& sysPath);
    // Sends an event without changing the table (events for unknown devices, bursts).
    void InjectUevent(EUeventAction action, const std::string& sysPath,
                      const std::optional<CRawDevice>& device = std::nullopt);
    // Lets Enumerate or OpenUevents fail with the error (0: work again).
    void FailEnumeration(int error);
    void FailUevents(int error);
    // Closes the descriptor of every open stream, as a socket that went bad: the next wait on
    // it fails, and later events are lost.
    void BreakUevents();
    int EnumerationCount() const;
    std::size_t OpenStreamCount() const;

    // Shapes of the common devices.
    static CRawDevice UsbTty(const std::string& kernelName, const std::string& driver,
                             const CFakeUsb& usb, const std::string& portNumber = "0");
    // A serial-core tty on a platform or PNP device; uartType "0" is a slot without a UART.
    static CRawDevice SerialTty(const std::string& kernelName, const std::string& driver,
                                const std::string& uartType = "4");
    // A tty with no device behind it (a virtual console): no port.
    static CRawDevice VirtualTty(const std::string& kernelName);
    static CRawDevice UsbHidraw(const std::string& kernelName, const CFakeUsb& usb,
                                const std::vector<std::uint8_t>& reportDescriptor = {});
    // A USB interface with a bulk IN and a bulk OUT endpoint.
    static CRawDevice UsbBulkInterface(const CFakeUsb& usb,
                                       const std::string& interfaceClass = "ff",
                                       const std::string& driver = "");

    struct CState;

private:
    std::shared_ptr<CState> m_state;
};
