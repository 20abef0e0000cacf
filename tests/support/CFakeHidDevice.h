#pragma once
// A scripted HID device behind the platform's HID interface: it plays input reports, records
// output and feature reports, answers feature reads, and can vanish while a read waits.
//
// The fake outlives nothing it hands out: the handles from Open() share its state, so a port
// that still holds one after the fake went only sees a device that is gone.

#include "platform/hid/CHidDevice.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFakeHidDevice {
public:
    using CReport = std::vector<std::uint8_t>;

    // The capabilities come from this descriptor through the real parser.
    explicit CFakeHidDevice(CReport reportDescriptor);
    // Puts the hidraw opener back when this fake took its place.
    ~CFakeHidDevice();

    CFakeHidDevice(const CFakeHidDevice&) = delete;
    CFakeHidDevice& operator=(const CFakeHidDevice&) = delete;

    void SetAttributes(const CHidAttributes& attributes);
    // The texts as the device sends them, UTF-8 as sysfs holds them; the handles give them out
    // cleaned, as the hidraw device does. An empty text makes the device answer "no such string".
    void SetProductString(std::string text);
    void SetSerialNumberString(std::string text);
    void SetIndexedString(int index, std::string text);
    void SetInterfaceNumber(std::string text);

    // A handle on the device, as CHidOpener gives one; null (ENOENT) after Vanish.
    std::unique_ptr<CHidDevice> Open(int& error);
    // From now on CHidOpener::Open of path opens this fake; other paths fail with ENOENT.
    void ServeAt(std::string path);
    int OpenCount() const;

    // Input reports in the order pushed, byte 0 the report id; each read takes one.
    void PushInputReport(CReport report);
    // True once a reader waits with nothing queued: the moment to vanish "during" a read.
    bool WaitForBlockedRead(int timeoutMs) const;
    // Unplugs the device: reads that wait and all later I/O end as gone with error.
    void Vanish(int error = ENODEV);
    // Plugs it in again; queued reports were lost with the unplug.
    void Reappear();

    std::vector<CReport> OutputReports() const;
    bool WaitForOutputReports(std::size_t count, int timeoutMs) const;
    // Every later output report fails with error (0: they succeed again).
    void FailWrites(int error);

    // The answer to GetFeature for the report id in its byte 0. A report without an answer
    // fails with EPIPE, as a device stalls a report it does not have.
    void SetFeatureAnswer(CReport report);
    void FailFeatureReads(int error);
    void FailFeatureWrites(int error);
    std::vector<CReport> FeatureReportsSet() const;
    // The report id and buffer length of every GetFeature, in order.
    std::vector<std::pair<std::uint8_t, std::size_t>> FeatureReadsAsked() const;

    // The input-buffer count last asked for through SetInputBufferCount (0: never).
    int RequestedInputBuffers() const;

    struct CState;

private:
    std::shared_ptr<CState> m_state;
    bool m_serving = false;
};
