#pragma once
// The port manager a terminal holds: the terminal's port parameters, the port object chosen
// for the port name, the worker thread that runs the port's reader, the routing of received
// data and events to the terminal, going off line and back, and the reaction to devices that
// leave and come back.
//
// Three threads reach a manager: its owner's thread (the one that created it), the worker
// (reader loop and callbacks) and the notification thread (device events). Opening, closing,
// replacing the port and the parameters are serialised by one lock. Writes run one at a time
// under a lock of their own and never wait for the manager's lock, so host echo from inside a
// data callback cannot block a device event. From inside a callback only the writes, the
// modem lines and GetState may be called.
//
// Lock order. A thread may take a lock further down this list while it holds one above it,
// never the other way round:
//   1. the manager's lock (m_lock; recursive). Its holder closes ports and so waits for the
//      reader loop to end; that is why the worker never takes it.
//   2. the write lock (m_writeLock), then
//   3. the port lock (m_portLock): shared by the forwarding operations; exclusive only to
//      replace the port object, with the manager's lock held and the port closed first.
//   4. the port's reader-state mutex (CPort), held only for a moment; its stop wait gives it up.
//   5. the device mutex of CComm2, held only around calls on the device; for a network port
//      (CPortTcp) its socket mutex, then its control mutex, then its session mutex.
// Beside that chain:
//   - the hang-up lock (m_hangUpLock): the worker takes it to queue a hang-up, the manager's
//     lock holder to replace the handler; under it only the handler's mutex is taken.
//   - the handler's mutex (CDeviceChangeHandler), taken under the manager's lock or the
//     hang-up lock, with the port list's mutex under it.
//   - the shared device monitor's subscriber mutex (CDeviceSubscription): its thread holds it
//     while it queues a change under a handler's mutex. A watch that the manager's lock holder
//     adds takes the monitors' registry mutex, which no monitor thread takes.
//   - the store's lock (CTermDataBag), taken by a data callback on the worker and by the
//     views: its holder takes no lock of the port library and waits for no thread.
// The worker waits for no other thread, so a close never waits for the user interface. Only
// a receiver that delivers data synchronously (SendData) makes it wait for the owner's
// thread, which then dispatches its messages while it waits for the manager's lock, for a
// reader to stop or for a device notification (MessagePump.h).

#include "platform/devices/CDeviceChange.h"
#include "platform/serial/CCommTimeouts.h"
#include "platform/sys/CEvent.h"
#include "portlib/CDcb.h"
#include "portlib/CPortFunctor2.h"
#include "portlib/CPortHangUpListener.h"
#include "portlib/CPortManLock.h"
#include "portlib/TSpecificPortFunctor2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

class CDeviceChangeHandler;
class CDeviceSource;
class CPort;
class CPortList;
class CPortMessageReceiver;
class CSettingsStore;
class CThreadMan;

// What a manager's parameters and state were at one moment, for readers on the user
// interface's idle path that must not wait for an open or a device event.
struct CPortManSnapshot {
    int m_state = PS_CLOSED;
    std::string m_displayName;
    std::string m_statusText;
    CDcbRecord m_dcb;
    bool m_bAdjustable = true;
};

class CPortMan : public CDcb {
public:
    // Event message of a terminal, and of a spy window's second port.
    static constexpr unsigned kTermEventMessage = 0x9001;
    static constexpr unsigned kSpySecondEventMessage = 0x9011;
    // Opens after a device arrival: attempts and the pause between them.
    static constexpr int kArrivalOpenAttempts = 20;
    static constexpr int kArrivalOpenPauseMs = 250;
    static constexpr unsigned kDefaultReadChunk = 256;
    // A network port whose connection was lost is tried again after these pauses: the first,
    // doubled after every failed attempt up to the last.
    static constexpr int kNetworkRetryFirstMs = 1000;
    static constexpr int kNetworkRetryLongestMs = 30000;

    // pReceiver gets the own callbacks' messages (null: no own callbacks); a message id of 0
    // means none. ownNotifyThread: device changes come from a notification thread of the
    // manager's own; otherwise the owner passes them to OnDeviceChange itself. On the
    // process's port list, the system's devices and the user's virtual ports.
    CPortMan(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
             bool ownNotifyThread);
    // The same on a given port list and device source, with the virtual ports of settings.
    // All three must outlive the manager.
    CPortMan(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
             bool ownNotifyThread, CPortList& portList, CDeviceSource& deviceSource,
             const CSettingsStore& settings);
    // Ends the notifications first, saves the parameters (with the state before), closes the
    // port and ends the worker.
    ~CPortMan() override;

    CPortMan(const CPortMan&) = delete;
    CPortMan& operator=(const CPortMan&) = delete;

    // The parameters under the manager's lock (CDcb's own ones do not lock).
    void LoadSettings(std::string_view section, CSettingsStore& store);
    void LoadSettings(std::string_view section);
    void SaveSettings(CSettingsStore& store) const;
    void SaveSettings() const;
    std::string GetStatusText() const;
    // m_state, readable from any thread without waiting.
    int GetState() const { return m_publishedState.load(); }
    // For the views' own state changes (granting the port to another program).
    void SetState(int state);
    // The parameters and state as last published; waits for no open.
    CPortManSnapshot GetSnapshot() const;
    // Publishes the parameters after the owner changed them under a CFieldsLock.
    void PublishParameters();
    // Whether the name (any name of the port list) names this manager's device; while off
    // line or granted the last port counts too.
    bool IsMyPort(const std::string& name) const;

    // OpenPort with m_displayName, no data callback, the default chunk.
    bool OpenDefault();
    bool OpenPort(const std::string& name, CPortDataCallback* pDataCallback, unsigned readChunk);
    // Opens the named port with the current parameters; true at once when it is open already.
    bool OpenByName(const std::string& name);
    // Takes over the pending parameters when they are valid, creates the port object and opens it.
    bool OpenCurrent();
    void GoOffline();
    // Lends the port to another program: off line and granted in one step, so that a device
    // arrival cannot reopen the port in between.
    void GoGranted();
    // Changes callback and chunk of a running reader; does nothing off line.
    bool StartReading(CPortDataCallback* pDataCallback, unsigned readChunk);
    // Lends the open port to another program: stops the reader, keeps the port open and
    // locked, makes its descriptor blocking and gives it in *pFd. False (nothing changed)
    // off line, on a port that cannot be passed directly, or while it is lent already.
    bool BeginHandOver(int* pFd);
    // Takes the port back: its blocking mode as before, the reader started again with the
    // current callbacks; a device that went away meanwhile is then seen as a hang-up.
    void EndHandOver();
    // For a port without a descriptor to lend (HID, bulk, network): the reader goes on but
    // hands what it receives to pRelay until EndHandOver; writes still reach the port. False
    // off line or while the port is lent already.
    bool BeginRelay(CPortDataCallback* pRelay);
    bool IsHandedOver() const;
    // Null selects the own callback when there is a receiver and a message; the callback in force.
    CPortDataCallback* SetDataCallback(CPortDataCallback* pCallback);
    CPortEventCallback* SetEventCallback(CPortEventCallback* pCallback);
    void SetEventMask(std::uint32_t eventMask);
    // Calls the event callback when the word is in the event mask or the code is not 0.
    void FireEvent(std::uint32_t eventWord, std::uint32_t errorCode);
    bool ApplyTimeouts();
    // The short port name of m_displayName.
    std::string GetPortName() const;
    int GetErrorMessageId() const;
    // The port list this manager names its ports by.
    CPortList& GetPortList() const { return m_portList; }

    // Forwarded to the port; false (or 0) without one.
    bool WriteByte(int byte);
    bool Write(const unsigned char* data, int count);
    bool IsDsrOn() const;
    bool IsCtsOn() const;
    bool SetRts();
    bool ClearRts();
    bool SetDtr();
    bool ClearDtr();
    // Send Break: whether the port has a line for it, and the line's break state.
    bool CanSendBreak() const;
    bool SetBreak(bool on);

    // On the notification thread: 1 when the port was reopened (or tried), -1 for a removal
    // of a device, 0 when nothing was done.
    virtual int OnDeviceChange(EDeviceChange change, const std::string& devicePath);
    // On the notification thread: the port opened as number openCount hung up. While it is
    // still the open port, the manager's device has left as if it had been removed; when the
    // path already leads to a live port again, it is reopened as after an arrival. A network
    // port is tried again until it is back (RetryNetworkPortLocked), on this thread.
    void HandleHangUp(unsigned openCount);

    // Holds the manager's lock: for code on the owner's thread that reads or changes the
    // CDcb fields or m_pending directly, which a device event may change meanwhile.
    class CFieldsLock {
    public:
        explicit CFieldsLock(const CPortMan& portMan) : m_guard(portMan.m_lock) {}

    private:
        CPortManLock::CGuard m_guard;
    };

    // Parameters that the next OpenCurrent applies; valid while its m_bConfigured is set.
    CDcb m_pending;
    CCommTimeouts m_timeouts;

protected:
    // Ends the device notifications, waiting for one that runs. A subclass that overrides
    // OnDeviceChange calls it first in its destructor, so that no notification reaches the
    // manager while it is half destroyed. Idempotent.
    void EndDeviceNotifications();
    int HandleDeviceEvent(const std::string& devicePath, bool arrived);
    int ProcessDeviceEvent(const std::string& name, bool arrived);
    bool CreatePortObject();

private:
    bool OpenByNameLocked(const std::string& name);
    bool OpenCurrentLocked();
    void GoOfflineLocked();
    CPortDataCallback* SetDataCallbackLocked(CPortDataCallback* pCallback);
    CPortEventCallback* SetEventCallbackLocked(CPortEventCallback* pCallback);
    bool ApplyTimeoutsLocked();
    void SetStateLocked(int state);
    void PublishState();
    // An open, a close or a state change: it ends the reopen retries of a device arrival
    // that runs, which would otherwise undo it.
    void NoteChangeLocked();
    void MakeKnown(const std::string& name);
    bool IsThisDevice(const std::string& name) const;
    // A newer change of this manager's device waits: an arrival's reopen is moot, since the
    // device has left again (or will be reopened by the newer arrival).
    bool IsSuperseded();
    // After the departure of a network port: tries to reconnect with growing pauses until it
    // is back, or anything else happens to the manager (a close, an open, its end).
    void RetryNetworkPortLocked();
    // Takes the port's hang-ups for the manager. A member rather than a base of the manager:
    // a base's virtual-table pointer is rewritten as the manager's destructors start, while
    // the worker may still report a hang-up.
    class CHangUpRelay final : public CPortHangUpListener {
    public:
        explicit CHangUpRelay(CPortMan& portMan) : m_portMan(portMan) {}
        void OnPortHangUp() override { m_portMan.QueueHangUp(); }

    private:
        CPortMan& m_portMan;
    };

    // On the worker: queues the hang-up for the notification thread and returns.
    void QueueHangUp();
    std::unique_ptr<CPort> MakePortFor(const std::string& name);
    void AttachPort();
    void DestroyPort();
    void WatchLink();
    bool SendOwnData(const unsigned char* data, unsigned count);
    bool PostOwnEvent(std::uint32_t eventWord, std::uint32_t errorCode);

    CPortList& m_portList;
    mutable CPortManLock m_lock;
    // The port object may only be replaced by a holder of m_lock and of this, exclusively;
    // the forwarding operations hold it shared, so they need not wait for m_lock.
    mutable std::shared_mutex m_portLock;
    std::mutex m_writeLock;
    std::unique_ptr<CPort> m_pPort;
    bool m_bRetry = false;
    // A reconnect attempt of RetryNetworkPortLocked runs: the network port's open waits for
    // the whole attempt instead of answering early.
    bool m_bNetworkRetry = false;
    // Set by every operation of the owner that changes the port before it waits for the
    // lock: it ends a reconnect attempt that holds the lock, so the user's close need not
    // wait for a connect's time limit.
    CEvent m_hRetryCancel;
    unsigned m_readChunk = kDefaultReadChunk;
    // The port is lent to another program; the reader stays stopped meanwhile.
    bool m_bHandedOver = false;
    bool m_bHandOverWasNonBlocking = false;
    // The hand-over is a relay: the reader runs with the relay's callback.
    bool m_bRelaying = false;
    std::uint32_t m_eventMask = 0;
    CPortEventCallback* m_pEventCallback = nullptr;
    CPortDataCallback* m_pDataCallback = nullptr;
    TPortDataFunctor<CPortMan> m_ownDataCallback;
    TPortEventFunctor<CPortMan> m_ownEventCallback;
    unsigned m_dataMsg;
    unsigned m_eventMsg;
    CPortMessageReceiver* m_pReceiver;
    std::atomic<int> m_publishedState{PS_CLOSED};
    // Held only to copy the snapshot in or out.
    mutable std::mutex m_snapshotLock;
    CPortManSnapshot m_snapshot;
    // Counts NoteChangeLocked; the event wakes a retry pause.
    unsigned m_changeCount = 0;
    CEvent m_hChanged;
    // Counts the opens of the port, so that a hang-up that comes late (its port was closed or
    // reopened meanwhile) is told apart; counted before the open, so the reader that a
    // successful open starts reports the current number.
    std::atomic<unsigned> m_openCount{0};
    // The node the open port was opened on, links followed.
    std::string m_openedNode;
    std::unique_ptr<CThreadMan> m_pThreadMan;
    // Replaced under m_lock and m_hangUpLock both; the worker reads it under m_hangUpLock
    // alone, since it may not wait for m_lock. m_hangUpLock is held for a moment only and
    // nothing is taken under it but the handler's mutex.
    std::mutex m_hangUpLock;
    std::unique_ptr<CDeviceChangeHandler> m_pDeviceChangeHandler;
    CHangUpRelay m_hangUpRelay{*this};
};
