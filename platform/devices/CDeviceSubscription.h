#pragma once
// A listener's share of the process's hot-plug monitor. There is one monitor (one thread, one
// uevent stream, one inotify descriptor) per device source for the whole process, however
// many terminals listen: the first subscription starts it, the last one stops it, and every
// change goes to every subscriber in turn.
//
// The subscribers' virtual-port patterns are all watched; a subscriber may therefore hear of
// a path that only another one asked for, which is no device of its own.

#include "platform/devices/CDeviceMonitor.h"

#include <memory>
#include <string>
#include <vector>

class CDeviceSource;
struct CDeviceMonitorHub;

class CDeviceSubscription {
public:
    // Called on the monitor's thread, one change at a time; it must return at once, since
    // the other subscribers wait for it.
    using CCallback = CDeviceMonitor::CCallback;

    // Subscribes to the monitor of source (which must outlive the subscription), watching the
    // patterns besides what the monitor watches already. A monitor whose thread ended by
    // itself is started again.
    CDeviceSubscription(CDeviceSource& source, const std::vector<std::string>& virtualPorts,
                        CCallback callback);
    // No callback reaches the subscriber once this returns; one that runs is finished first.
    ~CDeviceSubscription();

    CDeviceSubscription(const CDeviceSubscription&) = delete;
    CDeviceSubscription& operator=(const CDeviceSubscription&) = delete;

    // False when the monitor could not start: neither uevents nor inotify (LastError()).
    bool IsListening() const { return m_pHub != nullptr; }
    int LastError() const { return m_lastError; }
    // Watches one more path (a port the user typed); any thread.
    void WatchPath(const std::string& path);

private:
    std::shared_ptr<CDeviceMonitorHub> m_pHub;
    CCallback m_callback;
    int m_lastError = 0;
};
