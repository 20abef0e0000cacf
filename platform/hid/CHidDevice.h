#pragma once
// An open HID device as the port classes and the port list see it. Every report, in either
// direction and of every kind, carries its report id in byte 0, 0 for devices that number no
// reports; the lengths of the results count that byte.

#include "platform/hid/CHidCaps.h"
#include "platform/sys/CIoResult.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CEvent;

enum class EHidAccess {
    // Attributes, descriptor, strings; works also where the user may not read the device.
    Query,
    // Reports in both directions.
    ReadWrite,
};

struct CHidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

// Queries belong to one thread; a read and a write may run on two threads at once.
class CHidDevice {
public:
    // The kernel keeps a fixed queue of input reports per reader (hidraw: 64).
    static constexpr int kKernelInputBuffers = 64;

    virtual ~CHidDevice() = default;

    virtual CIoResult GetAttributes(CHidAttributes& attributes) = 0;
    virtual CIoResult GetReportDescriptor(std::vector<std::uint8_t>& descriptor) = 0;
    // The descriptor through CHidDescriptorParser; a descriptor it cannot read fails with
    // EBADMSG.
    CIoResult GetCaps(CHidCaps& caps);

    // The device's texts as CleanDeviceText (platform/devices/DeviceText.h) leaves them:
    // printable ISO 8859-1 of bounded length, whatever the device sent; false when it has none.
    virtual bool GetProductString(std::string& text) = 0;
    virtual bool GetSerialNumberString(std::string& text) = 0;
    virtual bool GetIndexedString(int index, std::string& text) = 0;
    // The USB interface number as two hex digits ("00"), which tells the functions of a
    // composite device apart; false for devices that are not a USB interface.
    virtual bool GetInterfaceNumber(std::string& text) = 0;

    // The driver's input-report queue: the kernel's is fixed, so a request to enlarge it is
    // accepted and changes nothing.
    virtual int GetInputBufferCount() const { return kKernelInputBuffers; }
    virtual bool SetInputBufferCount(int count) { return count > 0; }

    // Waits up to timeoutMs (negative: no limit) for one input report or for stop. A report
    // longer than the buffer is cut to its size.
    virtual CIoResult ReadInputReport(std::span<std::uint8_t> buffer, const CEvent& stop,
                                      int timeoutMs) = 0;
    // Writes the whole report; waits up to timeoutMs or until stop while the device is busy.
    virtual CIoResult WriteOutputReport(std::span<const std::uint8_t> report, const CEvent& stop,
                                        int timeoutMs) = 0;
    virtual CIoResult SetFeature(std::span<const std::uint8_t> report) = 0;
    // byte 0 of the buffer names the report to fetch; the answer replaces the buffer's start.
    virtual CIoResult GetFeature(std::span<std::uint8_t> buffer) = 0;
};
