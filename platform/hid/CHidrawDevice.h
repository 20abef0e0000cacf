#pragma once
// A HID device behind a Linux hidraw node.

#include "platform/hid/CHidDevice.h"
#include "platform/hid/CHidSysfsInfo.h"
#include "platform/sys/CUniqueFd.h"

#include <memory>
#include <string>

class CHidrawDevice final : public CHidDevice {
public:
    // Null on failure with the errno in error; a descriptor that does not parse fails the
    // ReadWrite open with EBADMSG, since the report layout would be unknown.
    static std::unique_ptr<CHidDevice> Open(const std::string& path, EHidAccess access, int& error);

    // Reports go through fd, open already and non-blocking; path leads to the device's sysfs
    // facts. usesReportIds decides whether reads need the 0 put in front.
    CHidrawDevice(CUniqueFd fd, std::string path, bool usesReportIds);

    CIoResult GetAttributes(CHidAttributes& attributes) override;
    CIoResult GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override;
    bool GetProductString(std::string& text) override;
    bool GetSerialNumberString(std::string& text) override;
    bool GetIndexedString(int index, std::string& text) override;
    bool GetInterfaceNumber(std::string& text) override;

    CIoResult ReadInputReport(std::span<std::uint8_t> buffer, const CEvent& stop,
                              int timeoutMs) override;
    CIoResult WriteOutputReport(std::span<const std::uint8_t> report, const CEvent& stop,
                                int timeoutMs) override;
    CIoResult SetFeature(std::span<const std::uint8_t> report) override;
    CIoResult GetFeature(std::span<std::uint8_t> buffer) override;

private:
    const CHidSysfsInfo& Sysfs();

    CUniqueFd m_fd;
    std::string m_path;
    bool m_usesReportIds;
    bool m_sysfsLoaded = false;
    CHidSysfsInfo m_sysfs;
};
