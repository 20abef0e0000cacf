// The replaceable opener; the hidraw one serves unless a test replaced it.
#include "platform/hid/CHidOpener.h"

#include "platform/hid/CHidrawDevice.h"

#include <mutex>
#include <utility>

namespace {

// Opening goes to an installed replacement function, or to CHidrawDevice::Open when the slot holds
// none; one mutex guards that slot against a swap during a read.
std::mutex s_openerLock;

CHidOpener::FOpen& CurrentOpener()
{
    static CHidOpener::FOpen s_opener;
    return s_opener;
}

} // namespace

std::unique_ptr<CHidDevice> CHidOpener::Open(const std::string& path, EHidAccess access, int& error)
{
    FOpen opener;
    {
        // Copying the function under the lock lets the open itself run unlocked, so a slow device
        // holds up no other caller.
        std::lock_guard lock(s_openerLock);
        opener = CurrentOpener();
    }
    if (opener)
        return opener(path, access, error);
    return CHidrawDevice::Open(path, access, error);
}

CHidOpener::FOpen CHidOpener::Replace(FOpen opener)
{
    std::lock_guard lock(s_openerLock);
    return std::exchange(CurrentOpener(), std::move(opener));
}
