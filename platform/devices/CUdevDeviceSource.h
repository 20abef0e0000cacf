#pragma once
// The device source of a real system: libudev over sysfs. Works without a udev daemon (then
// without by-id links); listens to udev's events where the daemon runs, else to the kernel's.

#include "platform/devices/CDeviceSource.h"

#include <atomic>

class CUdevDeviceSource final : public CDeviceSource {
public:
    bool Enumerate(std::vector<CDeviceRecord>& records) override;
    std::unique_ptr<CUeventSource> OpenUevents() override;
    int LastError() const override { return m_lastError; }

private:
    std::atomic<int> m_lastError = 0;
};
