#pragma once
// Hands device arrivals and removals to one port manager. With a device source it runs the
// manager's notification thread: the process's hot-plug monitor (shared by all managers on
// the source, CDeviceSubscription) only queues each change and returns, so that it keeps
// listening while this manager is busy (an arrival's reopen retries, up to 5 s, hold up no
// other manager); the manager can then see that its device has left again meanwhile
// (HasQueuedChange). Without a source the owner feeds the changes in itself (Deliver).
//
// A hang-up of the manager's port is queued the same way (EnqueueHangUp, from the worker,
// which must not wait) and handed to the manager on the notification thread, in order with
// the device changes.
//
// Destruction first closes the door (no further call reaches the manager), then waits for a
// call that runs, dispatching the waiting thread's messages meanwhile, and only then stops
// the threads. So the manager never outlives a notification that runs.

#include "platform/devices/CDeviceChange.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDeviceSource;
class CDeviceSubscription;
class CPortMan;

class CDeviceChangeHandler {
public:
    // Without a thread: the owner calls Deliver.
    explicit CDeviceChangeHandler(CPortMan* pPortMan);
    // With the notification thread on source, watching the virtual-port patterns besides /dev.
    // The source must outlive the handler.
    CDeviceChangeHandler(CPortMan* pPortMan, CDeviceSource& source,
                         const std::vector<std::string>& virtualPorts);
    virtual ~CDeviceChangeHandler();

    CDeviceChangeHandler(const CDeviceChangeHandler&) = delete;
    CDeviceChangeHandler& operator=(const CDeviceChangeHandler&) = delete;

    // Passes one change to the manager on the calling thread; 0 once the handler closes.
    int Deliver(EDeviceChange change, const std::string& devicePath);
    // A change whose path matches waits behind the one being handled.
    bool HasQueuedChange(const std::function<bool(const std::string& devicePath)>& matches);
    // On the worker: the port of the manager's open number openCount hung up. Ignored without
    // the thread: an owner that feeds the changes in has its own removal event.
    void EnqueueHangUp(unsigned openCount);
    // Watches a path the user typed as well (no effect without the thread).
    void WatchPath(const std::string& path);
    // The notification thread runs (false without one, or when neither uevents nor inotify
    // could be opened).
    bool HasThread() const { return m_dispatcher.IsRunning(); }

private:
    // On the monitor's thread: queue and return.
    void Enqueue(EDeviceChange change, const std::string& devicePath);
    // A device change, or a hang-up of the port (then with the manager's open number).
    struct CQueued {
        CDeviceChange change;
        bool bHangUp = false;
        unsigned openCount = 0;
    };

    void Push(CQueued queued);
    void DispatchLoop();
    // Runs call on the manager unless the handler closed; its answer, else 0.
    int CallManager(const std::function<int(CPortMan& portMan)>& call);
    void Close();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    CPortMan* m_pPortMan;
    // Calls that run now.
    int m_deliveries = 0;
    std::deque<CQueued> m_queue;
    // Set while the queue holds changes.
    CEvent m_hQueued;
    CEvent m_hStop;
    std::unique_ptr<CDeviceSubscription> m_pSubscription;
    CThread m_dispatcher;
};
