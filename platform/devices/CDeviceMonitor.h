#pragma once
// The hot-plug monitor: a thread of its own that reports device arrivals and removals from
// the source's uevent stream (udev or the kernel, fake in tests) and from inotify on /dev and
// on the virtual ports' folders.
//
// Arrivals are reported with the record's device path (or the virtual port's path); a
// removal as "removal pending" and then "removal complete" with the same path. The kernel
// names a removed device only by its sysfs path, so the monitor remembers the device path of
// every device it saw (from the enumeration at Start and from arrivals). Devices that are no
// port are not reported. The thread blocks in one wait on {stop, uevent stream, inotify}.
// The port managers share one per source (CDeviceSubscription).

#include "platform/devices/CDeviceChange.h"
#include "platform/devices/CDeviceSource.h"
#include "platform/devices/CVirtualPortWatcher.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDeviceMonitor {
public:
    // Called on the monitor's thread, one change at a time.
    using CCallback = std::function<void(EDeviceChange change, const std::string& devicePath)>;

    // The source must outlive the monitor. virtualPorts: the configured patterns
    // (ConfiguredVirtualPorts), whose folders are watched besides /dev.
    CDeviceMonitor(CDeviceSource& source, std::vector<std::string> virtualPorts,
                   CCallback callback);
    // Stops the thread and waits for it; a callback that runs is finished first.
    ~CDeviceMonitor();

    CDeviceMonitor(const CDeviceMonitor&) = delete;
    CDeviceMonitor& operator=(const CDeviceMonitor&) = delete;

    // Opens the uevent stream and inotify and starts the thread. Either side may be missing
    // (HasUevents(), HasInotify()); false only when neither works or the thread could not
    // start (LastError()). A thread that ended by itself (its wait failed) is started again.
    bool Start();
    void Stop();

    // Watches one more virtual port path (a path the user typed): from any thread once
    // started, from the owner's thread before.
    void WatchPath(const std::string& path);

    bool HasUevents() const { return m_uevents != nullptr; }
    bool HasInotify() const { return m_hasInotify; }
    int LastError() const { return m_lastError; }

private:
    void Run();
    // Handles up to a bounded number of queued uevents, so that a stop is seen in a burst.
    void HandleUevents();
    void Deliver(const std::vector<CDeviceChange>& changes);

    CDeviceSource& m_source;
    std::vector<std::string> m_virtualPorts;
    CCallback m_callback;
    std::unique_ptr<CUeventSource> m_uevents;
    CVirtualPortWatcher m_watcher;
    bool m_hasInotify = false;
    // sysfs path to device path, for the removals; touched by the thread only once it runs.
    std::map<std::string, std::string> m_known;
    CEvent m_stop;
    CThread m_thread;
    // Set by the thread as it ends; a joinable thread may have ended long ago.
    std::atomic<bool> m_bThreadEnded{false};
    int m_lastError = 0;
};
