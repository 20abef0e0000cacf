// The replaceable opener of bulk devices; libusb unless a test replaced it.
#include "platform/usb/CBulkDeviceOpener.h"

#include "platform/usb/CLibusbBulkDevice.h"

#include <mutex>
#include <utility>

namespace {

std::mutex s_lock;

// The reference leads to shared state, so callers hold s_lock for as long as they use it.
CBulkDeviceOpener::FOpen& CurrentOpener()
{
    static CBulkDeviceOpener::FOpen s_opener = &CLibusbBulkDevice::Open;
    return s_opener;
}

} // namespace

std::unique_ptr<CBulkDevice> CBulkDeviceOpener::Open(const std::string& path, int& error)
{
    FOpen open;
    {
        // Only the copy is made under the lock. A slow open then does not hold up Replace(), and a
        // replacement cannot destroy the function while it runs.
        std::lock_guard guard(s_lock);
        open = CurrentOpener();
    }
    error = 0;
    return open(path, error);
}

CBulkDeviceOpener::FOpen CBulkDeviceOpener::Replace(FOpen opener)
{
    if (!opener)
        opener = &CLibusbBulkDevice::Open;
    std::lock_guard guard(s_lock);
    return std::exchange(CurrentOpener(), std::move(opener));
}
