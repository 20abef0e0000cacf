// CDeviceChangeHandler: the queue between the monitor and the notification thread, and the
// closing handshake.
#include "portlib/CDeviceChangeHandler.h"

#include "platform/devices/CDeviceSubscription.h"
#include "platform/sys/Wait.h"
#include "portlib/CPortMan.h"
#include "portlib/MessagePump.h"

#include <algorithm>

CDeviceChangeHandler::CDeviceChangeHandler(CPortMan* pPortMan) : m_pPortMan(pPortMan) {}

CDeviceChangeHandler::CDeviceChangeHandler(CPortMan* pPortMan, CDeviceSource& source,
                                           const std::vector<std::string>& virtualPorts)
    : m_pPortMan(pPortMan)
{
    // The thread starts before the subscription exists, so the first change already finds a
    // consumer. If it cannot start, no subscription is made and HasThread stays false.
    if (!m_dispatcher.Start([this] { DispatchLoop(); }))
        return;
    m_pSubscription = std::make_unique<CDeviceSubscription>(
        source, virtualPorts, [this](EDeviceChange change, const std::string& devicePath) {
            Enqueue(change, devicePath);
        });
    // Without uevents and inotify there is nothing to listen to; the manager works on without.
    if (!m_pSubscription->IsListening()) {
        m_pSubscription.reset();
        // The thread has nothing to wait for now. Ending it makes HasThread false, so
        // EnqueueHangUp ignores hang-ups as well.
        m_hStop.Set();
        m_dispatcher.Join();
    }
}

CDeviceChangeHandler::~CDeviceChangeHandler()
{
    // The order matters: Close bars the manager, the subscription that feeds Enqueue goes next,
    // and the thread ends last, while the queue and mutex it uses still exist. An entry still
    // queued is dropped or ends in CallManager, which then returns 0.
    Close();
    // Neither the monitor nor the notification thread reaches the manager any more.
    m_pSubscription.reset();
    m_hStop.Set();
    m_dispatcher.Join();
}

void CDeviceChangeHandler::Close()
{
    // CallManager tests the pointer and raises the count under this same lock, so a call is either
    // counted here or finds null. Do not destroy the handler from inside such a call: the count
    // could not reach 0.
    std::unique_lock lock(m_mutex);
    m_pPortMan = nullptr;
    // The running call may wait for a reader that waits for this thread's messages.
    WaitPumping(lock, m_idle, [this] { return m_deliveries == 0; });
}

void CDeviceChangeHandler::Enqueue(EDeviceChange change, const std::string& devicePath)
{
    Push({{change, devicePath}});
}

void CDeviceChangeHandler::EnqueueHangUp(unsigned openCount)
{
    // Without the thread nothing would take the entry off the queue again.
    if (HasThread())
        Push({{}, true, openCount});
}

void CDeviceChangeHandler::Push(CQueued queued)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(queued));
    // Set under the lock, as DispatchLoop resets under it. Otherwise a Reset could wipe out the
    // signal for an entry just added, which would then lie there until the next Push.
    m_hQueued.Set();
}

void CDeviceChangeHandler::DispatchLoop()
{
    // The stop event comes first, so index 0 below means stop.
    const CWaitItem items[] = {CWaitItem::Of(m_hStop), CWaitItem::Of(m_hQueued)};
    for (;;) {
        const CWaitResult result = WaitForAny(items, -1);
        if (result.outcome != EWaitOutcome::Ready || result.index == 0)
            return;
        CQueued queued;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_hQueued.Reset();
                continue;
            }
            // The entry leaves the queue before it is handled, so HasQueuedChange sees just the
            // later ones. The lock ends with this block, which lets the monitor queue more during
            // a long call.
            queued = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_queue.empty())
                m_hQueued.Reset();
        }
        if (queued.bHangUp)
            CallManager([&](CPortMan& portMan) {
                portMan.HandleHangUp(queued.openCount);
                return 0;
            });
        else
            Deliver(queued.change.change, queued.change.devicePath);
    }
}

int CDeviceChangeHandler::Deliver(EDeviceChange change, const std::string& devicePath)
{
    return CallManager(
        [&](CPortMan& portMan) { return portMan.OnDeviceChange(change, devicePath); });
}

int CDeviceChangeHandler::CallManager(const std::function<int(CPortMan& portMan)>& call)
{
    CPortMan* pPortMan = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pPortMan)
            return 0;
        pPortMan = m_pPortMan;
        // A count, not a flag: Deliver may run on an owner's thread while the notification thread
        // is in another call.
        ++m_deliveries;
    }
    // Called without the lock, because the manager may come back through HasQueuedChange, which
    // takes the same non-recursive mutex.
    const int answer = call(*pPortMan);
    std::lock_guard lock(m_mutex);
    if (--m_deliveries == 0)
        m_idle.notify_all();
    return answer;
}

bool CDeviceChangeHandler::HasQueuedChange(
    const std::function<bool(const std::string& devicePath)>& matches)
{
    std::lock_guard lock(m_mutex);
    return std::ranges::any_of(m_queue, [&](const CQueued& queued) {
        // A hang-up carries an empty path, which must not reach matches. The predicate runs with
        // the mutex held, so it must not call back into the handler.
        return !queued.bHangUp && matches(queued.change.devicePath);
    });
}

void CDeviceChangeHandler::WatchPath(const std::string& path)
{
    if (m_pSubscription)
        m_pSubscription->WatchPath(path);
}
