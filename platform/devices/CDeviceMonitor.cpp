// The monitor thread: one wait on {stop, uevents, inotify}, then the changes to the callback.
#include "platform/devices/CDeviceMonitor.h"

#include "platform/sys/Wait.h"

#include <cerrno>

namespace {

constexpr int kUeventsPerTurn = 64;

} // namespace

CDeviceMonitor::CDeviceMonitor(CDeviceSource& source, std::vector<std::string> virtualPorts,
                               CCallback callback)
    : m_source(source), m_virtualPorts(std::move(virtualPorts)), m_callback(std::move(callback))
{}

CDeviceMonitor::~CDeviceMonitor()
{
    Stop();
}

bool CDeviceMonitor::Start()
{
    // IsRunning() stays true for a thread that ended but was not joined, so m_bThreadEnded tells a
    // live monitor, which is left alone, from one to restart.
    if (m_thread.IsRunning()) {
        if (!m_bThreadEnded)
            return true;
        // Once joined, the old thread can no longer touch m_known, which is refilled below without
        // a lock.
        m_thread.Join();
    }
    if (!m_stop.IsValid()) {
        m_lastError = m_stop.LastError();
        return false;
    }
    // An earlier Stop() leaves the event set, and the new thread would end at its first wait.
    m_stop.Reset();
    m_known.clear();
    // The stream opens before the enumeration, so that a device plugged in between is seen.
    m_uevents = m_source.OpenUevents();
    if (!m_uevents)
        m_lastError = m_source.LastError();
    m_hasInotify = m_watcher.Fd() >= 0 || m_watcher.Open(m_virtualPorts);
    if (!m_hasInotify)
        m_lastError = m_watcher.LastError();
    if (!m_uevents && !m_hasInotify)
        return false;
    // Devices already present are only remembered, not reported as arrivals. Only uevents read the
    // map, so without them it stays empty.
    if (m_uevents) {
        std::vector<CDeviceRecord> records;
        m_source.Enumerate(records);
        for (const CDeviceRecord& record : records)
            m_known[record.sysPath] = record.devicePath;
    }
    // Cleared before the thread starts: afterwards it could overwrite the true of a thread that
    // ended at once, and a later Start() would take that thread for a live one.
    m_bThreadEnded = false;
    if (!m_thread.Start([this] { Run(); })) {
        m_lastError = m_thread.LastError();
        return false;
    }
    return true;
}

void CDeviceMonitor::Stop()
{
    m_stop.Set();
    m_thread.Join();
}

void CDeviceMonitor::WatchPath(const std::string& path)
{
    // Before the watcher is open the path joins the list that Start() hands to Open().
    if (m_watcher.Fd() >= 0)
        m_watcher.Watch(path);
    else
        m_virtualPorts.push_back(path);
}

void CDeviceMonitor::Run()
{
    const CWaitItem items[] = {
        CWaitItem::Of(m_stop),
        // A missing side waits on -1, which poll() skips.
        CWaitItem::Readable(m_uevents ? m_uevents->Fd() : -1),
        CWaitItem::Readable(m_hasInotify ? m_watcher.Fd() : -1),
    };
    std::vector<CDeviceChange> changes;
    for (;;) {
        // The wait has no timeout, so Stop() must set the event before it joins. The index follows
        // the order of items: 0 stop, 1 uevents, 2 inotify. A failed wait also ends the loop.
        const CWaitResult result = WaitForAny(items, -1);
        if (result.outcome != EWaitOutcome::Ready || result.index == 0)
            break;
        if (result.index == 1) {
            HandleUevents();
        } else {
            changes.clear();
            m_watcher.ReadChanges(changes);
            Deliver(changes);
        }
    }
    m_bThreadEnded = true;
}

void CDeviceMonitor::HandleUevents()
{
    CUevent event;
    std::vector<CDeviceChange> changes;
    for (int i = 0; i < kUeventsPerTurn && m_uevents->Receive(event); ++i) {
        changes.clear();
        if (event.action == EUeventAction::Add && event.record) {
            m_known[event.sysPath] = event.record->devicePath;
            changes.push_back({EDeviceChange::Arrived, event.record->devicePath});
        } else if (event.action == EUeventAction::Remove) {
            const auto known = m_known.find(event.sysPath);
            // A device that was neither enumerated nor added with a record has no path to report.
            if (known == m_known.end())
                continue;
            changes.push_back({EDeviceChange::RemovalPending, known->second});
            changes.push_back({EDeviceChange::RemovalComplete, known->second});
            // Erased last, since both changes copy the path out of this entry.
            m_known.erase(known);
        }
        Deliver(changes);
        // Checked after each event, so a stop waits for the callbacks of one event at most, not of
        // up to 64.
        if (m_stop.IsSet())
            return;
    }
}

void CDeviceMonitor::Deliver(const std::vector<CDeviceChange>& changes)
{
    for (const CDeviceChange& change : changes)
        if (m_callback)
            m_callback(change.change, change.devicePath);
}
