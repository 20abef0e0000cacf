// The registry of the process's monitors, one per device source, and the fan-out to the
// subscribers.
#include "platform/devices/CDeviceSubscription.h"

#include <algorithm>
#include <map>
#include <mutex>

// One monitor and its subscribers' callbacks.
struct CDeviceMonitorHub {
    CDeviceMonitorHub(CDeviceSource& source, const std::vector<std::string>& virtualPorts)
        : monitor(source, virtualPorts,
                  [this](EDeviceChange change, const std::string& devicePath) {
                      FanOut(change, devicePath);
                  })
    {}

    void FanOut(EDeviceChange change, const std::string& devicePath)
    {
        std::lock_guard lock(subscribersMutex);
        for (const CDeviceSubscription::CCallback* pCallback : subscribers)
            (*pCallback)(change, devicePath);
    }

    // Held while the callbacks run, so that a subscriber that leaves waits for its own.
    std::mutex subscribersMutex;
    std::vector<const CDeviceSubscription::CCallback*> subscribers;
    // Last: stopped before the list goes.
    CDeviceMonitor monitor;
};

namespace {

// Guards the registry and the monitors' Start and WatchPath; never taken by a monitor's thread.
std::mutex s_hubsMutex;

std::map<CDeviceSource*, std::weak_ptr<CDeviceMonitorHub>>& Hubs()
{
    static std::map<CDeviceSource*, std::weak_ptr<CDeviceMonitorHub>> hubs;
    return hubs;
}

} // namespace

CDeviceSubscription::CDeviceSubscription(CDeviceSource& source,
                                         const std::vector<std::string>& virtualPorts,
                                         CCallback callback)
    : m_callback(std::move(callback))
{
    std::lock_guard registry(s_hubsMutex);
    std::weak_ptr<CDeviceMonitorHub>& slot = Hubs()[&source];
    std::shared_ptr<CDeviceMonitorHub> pHub = slot.lock();
    if (!pHub) {
        pHub = std::make_shared<CDeviceMonitorHub>(source, virtualPorts);
    } else {
        for (const std::string& pattern : virtualPorts)
            pHub->monitor.WatchPath(pattern);
    }
    if (!pHub->monitor.Start()) {
        m_lastError = pHub->monitor.LastError();
        if (slot.expired())
            Hubs().erase(&source);
        return;
    }
    slot = pHub;
    {
        std::lock_guard lock(pHub->subscribersMutex);
        pHub->subscribers.push_back(&m_callback);
    }
    m_pHub = std::move(pHub);
}

CDeviceSubscription::~CDeviceSubscription()
{
    if (!m_pHub)
        return;
    {
        std::lock_guard lock(m_pHub->subscribersMutex);
        std::erase(m_pHub->subscribers, &m_callback);
    }
    // The last one stops the monitor before another subscription can look for it.
    std::lock_guard registry(s_hubsMutex);
    m_pHub.reset();
    std::erase_if(Hubs(), [](const auto& entry) { return entry.second.expired(); });
}

void CDeviceSubscription::WatchPath(const std::string& path)
{
    if (!m_pHub)
        return;
    std::lock_guard registry(s_hubsMutex);
    m_pHub->monitor.WatchPath(path);
}
