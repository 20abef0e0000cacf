// CPortMan: the port object's life, the opens with their retry rule, the callback routing and
// the device events.
#include "portlib/CPortMan.h"

#include "platform/sys/FdBlocking.h"

#include "platform/devices/CDeviceSource.h"
#include "platform/devices/CUdevDeviceSource.h"
#include "platform/devices/TtyNodes.h"
#include "platform/devices/VirtualPorts.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CDeviceChangeHandler.h"
#include "portlib/CHidInfo.h"
#include "portlib/CPort.h"
#include "portlib/CPortBulk.h"
#include "portlib/CPortCom.h"
#include "portlib/CPortHidBase.h"
#include "portlib/CPortList.h"
#include "portlib/CPortMessageReceiver.h"
#include "portlib/CPortRfc2217.h"
#include "portlib/CPortTcp.h"
#include "portlib/CThreadMan.h"
#include "portlib/HidPortFactory.h"
#include "portlib/NetworkPortName.h"
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cctype>

namespace {

// Stored in m_timeouts by the constructor and handed to the port after each successful open by
// ApplyTimeoutsLocked.
constexpr std::uint32_t kWriteTotalConstantMs = 5000;

bool EqualIgnoringCase(const std::string& first, const std::string& second)
{
    // The parameters are unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 may give.
    return std::ranges::equal(first, second, [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

// PS_CLOSED is deliberately not covered: a port that merely failed to open is not reopened by an
// arrival, because ProcessDeviceEvent asks for this state first.
bool IsOffline(int state)
{
    return state == PS_OFFLINE || state == PS_GRANTED;
}

CDeviceSource& SystemDeviceSource()
{
    // Built on first use and shared by every manager made through the short constructor; the
    // language makes this initialisation happen once even if threads race.
    static CUdevDeviceSource source;
    return source;
}

} // namespace

CPortMan::CPortMan(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                   bool ownNotifyThread)
    : CPortMan(pReceiver, eventMsg, dataMsg, ownNotifyThread, ThePortList(), SystemDeviceSource(),
               UserSettings())
{}

CPortMan::CPortMan(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                   bool ownNotifyThread, CPortList& portList, CDeviceSource& deviceSource,
                   const CSettingsStore& settings)
    : m_portList(portList), m_lock(std::this_thread::get_id()),
      m_ownDataCallback(&CPortMan::SendOwnData, this),
      m_ownEventCallback(&CPortMan::PostOwnEvent, this), m_dataMsg(dataMsg), m_eventMsg(eventMsg),
      m_pReceiver(pReceiver)
{
    // A plain CPort stands in until CreatePortObject picks the real kind, so the forwarding calls
    // have an object from the start.
    m_pPort = std::make_unique<CPort>(this);
    m_pThreadMan = std::make_unique<CThreadMan>();
    AttachPort();
    m_timeouts.readInterval = kMaxDword;
    m_timeouts.writeTotalConstant = kWriteTotalConstantMs;
    // Null selects the own callbacks. That choice reads m_dataMsg, m_eventMsg and m_pReceiver, so
    // it has to come after the member initialisers.
    SetDataCallbackLocked(nullptr);
    SetEventCallbackLocked(nullptr);
    PublishState();
    // Last: from here on device events reach the manager; they wait for the lock until the
    // handler is in place.
    CPortManLock::CGuard guard(m_lock);
    auto pHandler = ownNotifyThread ? std::make_unique<CDeviceChangeHandler>(
                                          this, deviceSource, ConfiguredVirtualPorts(settings))
                                    : std::make_unique<CDeviceChangeHandler>(this);
    // The handler was built before this lock is taken, so a worker in QueueHangUp waits for no
    // more than the pointer move.
    std::lock_guard hangUp(m_hangUpLock);
    m_pDeviceChangeHandler = std::move(pHandler);
}

CPortMan::~CPortMan()
{
    // Must come before the guard below: it waits for a running notification, which may itself need
    // m_lock to finish.
    EndDeviceNotifications();
    {
        CPortManLock::CGuard guard(m_lock);
        // Saved ahead of GoOfflineLocked, which would otherwise put PS_OFFLINE into the parameters
        // being stored.
        CDcb::SaveSettings();
        GoOfflineLocked();
        m_pThreadMan->SetPort(nullptr);
    }
    m_pThreadMan.reset();
    // The exclusive hold lets forwarding calls that still run inside the port return before the
    // object is deleted.
    std::unique_lock port(m_portLock);
    m_pPort.reset();
}

void CPortMan::EndDeviceNotifications()
{
    // Set before waiting for m_lock, since a network reconnect may hold that lock for a whole
    // connect attempt and gives up only when it sees this event.
    m_hRetryCancel.Set();
    std::unique_ptr<CDeviceChangeHandler> pHandler;
    {
        CPortManLock::CGuard guard(m_lock);
        // Ends a retry that is in its pause: the event wakes it and the raised count tells it to
        // stop.
        NoteChangeLocked();
        std::lock_guard hangUp(m_hangUpLock);
        // The move leaves the member null, which ProcessDeviceEvent and RetryNetworkPortLocked
        // read as the sign that the manager is ending. A second call moves a null pointer and
        // changes nothing.
        pHandler = std::move(m_pDeviceChangeHandler);
    }
    // Outside the lock: a notification that runs may need it to finish.
    pHandler.reset();
}

void CPortMan::LoadSettings(std::string_view section, CSettingsStore& store)
{
    CPortManLock::CGuard guard(m_lock);
    CDcb::LoadSettings(section, store);
    PublishState();
}

void CPortMan::LoadSettings(std::string_view section)
{
    LoadSettings(section, UserSettings());
}

void CPortMan::SaveSettings(CSettingsStore& store) const
{
    CPortManLock::CGuard guard(m_lock);
    CDcb::SaveSettings(store);
}

void CPortMan::SaveSettings() const
{
    SaveSettings(UserSettings());
}

std::string CPortMan::GetStatusText() const
{
    CPortManLock::CGuard guard(m_lock);
    return CDcb::GetStatusText();
}

void CPortMan::SetState(int state)
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    // Changing the state neither opens nor closes the port, yet it counts as a change, so a reopen
    // that is pausing gives way to it.
    NoteChangeLocked();
    SetStateLocked(state);
}

CPortManSnapshot CPortMan::GetSnapshot() const
{
    // Takes m_snapshotLock alone, so the caller gets the last published values even while another
    // thread holds m_lock through a long open.
    std::lock_guard snapshot(m_snapshotLock);
    return m_snapshot;
}

void CPortMan::PublishParameters()
{
    CPortManLock::CGuard guard(m_lock);
    PublishState();
}

// Caller holds m_lock. It has to run after each change to the fields copied here, or GetState and
// GetSnapshot go on reporting the old values.
void CPortMan::PublishState()
{
    m_publishedState = m_state;
    // The strings are built before m_snapshotLock is taken, which keeps the hold down to a move.
    CPortManSnapshot published{m_state, m_displayName, CDcb::GetStatusText(), m_dcb, m_bAdjustable};
    std::lock_guard snapshot(m_snapshotLock);
    m_snapshot = std::move(published);
}

bool CPortMan::IsMyPort(const std::string& name) const
{
    CPortManLock::CGuard guard(m_lock);
    return IsThisDevice(name);
}

void CPortMan::SetStateLocked(int state)
{
    m_state = state;
    PublishState();
}

// Caller holds m_lock. The count is what decides whether somebody intervened; the event only cuts
// a pause short, and waiters reset it after noting the count.
void CPortMan::NoteChangeLocked()
{
    ++m_changeCount;
    m_hChanged.Set();
}

bool CPortMan::OpenDefault()
{
    CPortManLock::CGuard guard(m_lock);
    // The name is copied because the open assigns m_displayName while the argument is still
    // referenced. OpenPort locks again, which works because m_lock is recursive.
    return OpenPort(std::string(m_displayName), nullptr, kDefaultReadChunk);
}

bool CPortMan::OpenPort(const std::string& name, CPortDataCallback* pDataCallback,
                        unsigned readChunk)
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    m_readChunk = readChunk;
    SetDataCallbackLocked(pDataCallback);
    return OpenByNameLocked(name);
}

bool CPortMan::OpenByName(const std::string& name)
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    return OpenByNameLocked(name);
}

// Caller holds m_lock. An empty name fails with nothing changed. Otherwise the new name travels
// through m_pending, the same route as parameters the owner prepared.
bool CPortMan::OpenByNameLocked(const std::string& name)
{
    if (name.empty())
        return false;
    // Comes before the comparison, so that SameEntry and DisplayNameOf work on a name the list has
    // had a chance to learn.
    MakeKnown(name);
    if (m_state == PS_OPEN && m_portList.SameEntry(name, m_symbolicLink))
        return true;
    // Copies only the CDcb part of the manager: the current parameters are kept, the name is
    // replaced below, and whatever m_pending held before is overwritten.
    m_pending = *this;
    m_pending.m_bConfigured = true;
    m_pending.m_displayName = m_portList.DisplayNameOf(name);
    m_pending.m_lastDisplayName = m_pending.m_displayName;
    return OpenCurrentLocked();
}

bool CPortMan::OpenCurrent()
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    return OpenCurrentLocked();
}

// Caller holds m_lock, but the lock is given up during retry pauses, so fields read before this
// call may differ after it. Pending parameters are applied first, then the port object is chosen
// for the name, then the open is tried once, or repeatedly when m_bRetry is set.
bool CPortMan::OpenCurrentLocked()
{
    NoteChangeLocked();
    // Read after the own NoteChangeLocked, so a later difference means another caller's change.
    // The reset that follows keeps that own signal from ending the first pause at once.
    const unsigned change = m_changeCount;
    m_hChanged.Reset();
    if (m_pending.m_bConfigured) {
        // The cast limits the assignment to the parameters; locks, callbacks and the port object
        // stay as they are.
        static_cast<CDcb&>(*this) = m_pending;
        m_pending.m_bConfigured = false;
        PublishState();
    }
    bool opened = false;
    if (CreatePortObject()) {
        // Stays false unless an attempt succeeds, so a failed open leaves the parameters marked as
        // not configured.
        m_bConfigured = false;
        for (int attempt = 1;; ++attempt) {
            ++m_openCount;
            // Resolved anew for each attempt, because the link may lead to a different node by the
            // time the device is ready.
            const std::string openPath = m_portList.OpenPathOf(m_symbolicLink);
            opened = m_pPort->Open(openPath, m_pDataCallback, m_readChunk, m_pEventCallback,
                                   m_eventMask);
            if (opened) {
                // HandleHangUp compares against this node to tell a retargeted link from the one
                // that hung up.
                m_openedNode = CDeviceSource::CanonicalNode(openPath);
                SetStateLocked(PS_OPEN);
                m_bConfigured = true;
                ApplyTimeoutsLocked();
                WatchLink();
                break;
            }
            // An ordinary open answers at once; only an arrival waits for the device.
            if (!m_bRetry || attempt >= kArrivalOpenAttempts)
                break;
            // Others may use the manager during the pause; whatever they change wins.
            m_lock.WaitUnlocked(m_hChanged, kArrivalOpenPauseMs);
            // Besides changes already made, a queued device change ends the loop. Going on only
            // with an unchanged count also means that m_pPort was not replaced by another open
            // during the pause.
            if (m_changeCount != change || IsSuperseded())
                break;
        }
    }
    // A failed open closed the port (a replaced one is gone): it no longer counts as open,
    // whereas off line and granted stay as they were.
    if (!opened && m_state == PS_OPEN && !(m_pPort && m_pPort->IsOpen()))
        SetStateLocked(PS_CLOSED);
    m_bRetry = false;
    // The port object may have changed the adjustability and the names.
    PublishState();
    return opened;
}

// Leaves m_pPort matching m_displayName and attached to the worker. False for an empty name or
// when no object could be made; m_pPort is null in the second case.
bool CPortMan::CreatePortObject()
{
    if (m_displayName.empty())
        return false;
    MakeKnown(m_displayName);
    // The same device is being reopened, perhaps with new parameters, so its object is kept and
    // Open is called on it again.
    if (m_pPort && m_state == PS_OPEN && m_portList.SameEntry(m_displayName, m_symbolicLink)) {
        AttachPort();
        return true;
    }
    DestroyPort();
    if (m_portList.Contains(m_displayName)) {
        // Any alias the user gave is replaced by the list's own display name, and the link is then
        // looked up by that name.
        m_displayName = m_portList.DisplayNameOf(m_displayName);
        m_symbolicLink = m_portList.LinkOf(m_displayName);
    } else if (IsNetworkPortName(m_displayName)) {
        // An invalid network name is opened as itself, so that its port tells what is wrong
        // with it, rather than the device of the last name.
        m_symbolicLink = m_displayName;
    }
    std::unique_ptr<CPort> pPort = MakePortFor(m_displayName);
    {
        // Construction is done already, so forwarding calls are held up only for the pointer swap.
        std::unique_lock port(m_portLock);
        m_pPort = std::move(pPort);
    }
    AttachPort();
    return m_pPort != nullptr;
}

// A network scheme decides first, without the list. For listed entries the kind bits are tested in
// the order COM, bulk, HID, so an entry with both the COM and HID bits becomes a CPortCom. Unknown
// names and other kinds get a plain CPort.
std::unique_ptr<CPort> CPortMan::MakePortFor(const std::string& name)
{
    if (const std::optional<ENetworkScheme> scheme = NetworkSchemeOf(name)) {
        std::unique_ptr<CPortTcp> pPort;
        if (*scheme == ENetworkScheme::Rfc2217)
            pPort = std::make_unique<CPortRfc2217>(this);
        else
            pPort = std::make_unique<CPortTcp>(this);
        // Only a reconnect gets the abort event and the long wait. It runs on the notification
        // thread with m_lock held, so the owner needs a way to stop it.
        if (m_bNetworkRetry) {
            pPort->SetOpenAbort(&m_hRetryCancel);
            pPort->SetOpenAnswerWait(CPortTcp::kWholeAttemptMs);
        }
        return pPort;
    }
    const CPortDetailsEx* pEntry = m_portList.Lookup(name);
    if (!pEntry)
        return std::make_unique<CPort>(this);
    if (pEntry->m_kind & PK_COM)
        return std::make_unique<CPortCom>(this);
    if (pEntry->m_kind & PK_BULK)
        return std::make_unique<CPortBulk>(this);
    if (!(pEntry->m_kind & PK_HID))
        return std::make_unique<CPort>(this);
    CHidInfo* pInfo = nullptr;
    // Null makes CreatePortObject fail, so no open is tried on a HID device whose details cannot
    // be read.
    if (!m_portList.GetHidInfo(name, &pInfo))
        return nullptr;
    return CreateHidPort(FindHidPortClass(*pInfo), this);
}

// Run after every choice of port object. With no port it still passes null on, so the worker's
// manager keeps no pointer to a deleted object.
void CPortMan::AttachPort()
{
    m_pThreadMan->SetPort(m_pPort.get());
    if (m_pPort) {
        m_pPort->SetThreadMan(m_pThreadMan.get());
        m_pPort->SetHangUpListener(&m_hangUpRelay);
    }
}

void CPortMan::DestroyPort()
{
    if (!m_pPort)
        return;
    // Closed before the exclusive hold: the close ends writes that run, and waits for a
    // reader that may be inside a callback that writes.
    m_pPort->Close();
    // Has to happen before the reset below, while the pointer held there is still valid.
    m_pThreadMan->SetPort(nullptr);
    std::unique_lock port(m_portLock);
    m_pPort.reset();
}

void CPortMan::WatchLink()
{
    // Virtual ports the user typed are in no configured folder; udev covers the rest.
    if (m_pDeviceChangeHandler && m_symbolicLink.starts_with('/'))
        m_pDeviceChangeHandler->WatchPath(m_symbolicLink);
}

// Goes from the cheapest source to the dearest: the list as it is, a network name, a fresh
// enumeration, then a typed path. A name without a leading slash that none of them knows stays
// unknown, and the caller must cope with that.
void CPortMan::MakeKnown(const std::string& name)
{
    if (m_portList.Contains(name))
        return;
    // A network name needs no enumeration of the devices.
    if (IsNetworkPortName(name) && m_portList.AddNetworkPort(name))
        return;
    // Enumerating before AddTypedPath lets a real device appear with its own entry rather than as
    // a typed one.
    m_portList.Refresh();
    if (!m_portList.Contains(name) && name.starts_with('/'))
        m_portList.AddTypedPath(name);
}

void CPortMan::GoOffline()
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    GoOfflineLocked();
}

void CPortMan::GoGranted()
{
    m_hRetryCancel.Set();
    CPortManLock::CGuard guard(m_lock);
    // The state passes through PS_OFFLINE under one hold of m_lock. Once it is PS_GRANTED,
    // ProcessDeviceEvent ignores all device events.
    GoOfflineLocked();
    SetStateLocked(PS_GRANTED);
}

void CPortMan::GoOfflineLocked()
{
    NoteChangeLocked();
    // Published before the close, so GetState already says off line while Close may still be
    // waiting for the reader.
    SetStateLocked(PS_OFFLINE);
    if (m_pPort)
        m_pPort->Close();
}

bool CPortMan::StartReading(CPortDataCallback* pDataCallback, unsigned readChunk)
{
    // Callback and chunk are stored even when no reader is started; the next open, or EndHandOver
    // for a lent port, then uses them. Those cases return true.
    CPortManLock::CGuard guard(m_lock);
    m_readChunk = readChunk;
    SetDataCallbackLocked(pDataCallback);
    if (IsOffline(m_state) || m_bHandedOver)
        return true;
    return m_pPort &&
           m_pPort->StartReading(m_pDataCallback, m_readChunk, m_pEventCallback, m_eventMask);
}

bool CPortMan::BeginHandOver(int* pFd)
{
    CPortManLock::CGuard guard(m_lock);
    if (m_bHandedOver || IsOffline(m_state) || !m_pPort || !m_pPort->IsOpen())
        return false;
    const int fd = m_pPort->GetHandOverFd();
    if (fd < 0)
        return false;
    // The reader stops before the mode changes: on a blocking descriptor it could get stuck in a
    // read or take bytes meant for the borrower.
    m_pPort->StopReader(false);
    if (!SetFdNonBlocking(fd, false, &m_bHandOverWasNonBlocking)) {
        // The mode could not be changed, so the reader is started again as it was and the port
        // does not count as lent.
        m_pPort->StartReading(m_pDataCallback, m_readChunk, m_pEventCallback, m_eventMask);
        return false;
    }
    m_bHandedOver = true;
    *pFd = fd;
    return true;
}

bool CPortMan::BeginRelay(CPortDataCallback* pRelay)
{
    CPortManLock::CGuard guard(m_lock);
    if (!pRelay || m_bHandedOver || IsOffline(m_state) || !m_pPort || !m_pPort->IsOpen())
        return false;
    m_pPort->StopReader(false);
    // The relay is passed to the port but not stored in m_pDataCallback, so EndHandOver finds the
    // terminal's own callback unchanged.
    m_pPort->StartReading(pRelay, m_readChunk, m_pEventCallback, m_eventMask);
    m_bHandedOver = true;
    m_bRelaying = true;
    return true;
}

void CPortMan::EndHandOver()
{
    CPortManLock::CGuard guard(m_lock);
    if (!m_bHandedOver)
        return;
    // Cleared before the checks below, so a port that was closed while lent does not stay marked
    // as lent and block later readers.
    m_bHandedOver = false;
    // Only a relay has a reader running here; it must end before one with the normal callback
    // starts.
    if (m_bRelaying && m_pPort)
        m_pPort->StopReader(false);
    m_bRelaying = false;
    if (!m_pPort || !m_pPort->IsOpen() || IsOffline(m_state))
        return;
    if (const int fd = m_pPort->GetHandOverFd(); fd >= 0)
        SetFdNonBlocking(fd, m_bHandOverWasNonBlocking);
    // The program may have left the line in a mode of its own.
    m_pPort->ApplySettings();
    m_pPort->StartReading(m_pDataCallback, m_readChunk, m_pEventCallback, m_eventMask);
}

bool CPortMan::IsHandedOver() const
{
    CPortManLock::CGuard guard(m_lock);
    return m_bHandedOver;
}

CPortDataCallback* CPortMan::SetDataCallback(CPortDataCallback* pCallback)
{
    CPortManLock::CGuard guard(m_lock);
    return SetDataCallbackLocked(pCallback);
}

// Only records the choice. A reader that runs already keeps the callback it was started with until
// StartReading or an open passes the new one.
CPortDataCallback* CPortMan::SetDataCallbackLocked(CPortDataCallback* pCallback)
{
    if (pCallback)
        m_pDataCallback = pCallback;
    else if (m_dataMsg == 0 || !m_pReceiver)
        m_pDataCallback = nullptr;
    else
        m_pDataCallback = &m_ownDataCallback;
    return m_pDataCallback;
}

CPortEventCallback* CPortMan::SetEventCallback(CPortEventCallback* pCallback)
{
    CPortManLock::CGuard guard(m_lock);
    return SetEventCallbackLocked(pCallback);
}

CPortEventCallback* CPortMan::SetEventCallbackLocked(CPortEventCallback* pCallback)
{
    if (pCallback)
        m_pEventCallback = pCallback;
    else if (m_eventMsg == 0 || !m_pReceiver)
        m_pEventCallback = nullptr;
    else
        m_pEventCallback = &m_ownEventCallback;
    return m_pEventCallback;
}

void CPortMan::SetEventMask(std::uint32_t eventMask)
{
    CPortManLock::CGuard guard(m_lock);
    // FireEvent obeys the new mask at once; the port receives it with the next Open or
    // StartReading.
    m_eventMask = eventMask;
}

void CPortMan::FireEvent(std::uint32_t eventWord, std::uint32_t errorCode)
{
    CPortManLock::CGuard guard(m_lock);
    // With the initial mask of 0 an event with code 0 is dropped, while a non-zero code is
    // delivered whatever the mask.
    if (((eventWord & m_eventMask) != 0 || errorCode != 0) && m_pEventCallback)
        (*m_pEventCallback)(eventWord, errorCode);
}

bool CPortMan::SendOwnData(const unsigned char* data, unsigned count)
{
    // No null check is needed, since this callback is selected only when there is a receiver. The
    // same holds for PostOwnEvent.
    m_pReceiver->SendData(m_dataMsg, data, count);
    return true;
}

bool CPortMan::PostOwnEvent(std::uint32_t eventWord, std::uint32_t errorCode)
{
    m_pReceiver->PostEvent(m_eventMsg, eventWord, errorCode);
    return true;
}

bool CPortMan::ApplyTimeouts()
{
    CPortManLock::CGuard guard(m_lock);
    return ApplyTimeoutsLocked();
}

bool CPortMan::ApplyTimeoutsLocked()
{
    return m_pPort && m_pPort->SetTimeouts(&m_timeouts);
}

std::string CPortMan::GetPortName() const
{
    CPortManLock::CGuard guard(m_lock);
    return m_portList.PortNameOf(m_displayName);
}

int CPortMan::GetErrorMessageId() const
{
    // Like the forwarding calls below, this takes only the port lock, so it can answer while
    // another thread holds m_lock in an open.
    std::shared_lock port(m_portLock);
    return m_pPort ? m_pPort->GetErrorMessageId()
                   : static_cast<int>(ResourceIds::kComPortNotOpened);
}

bool CPortMan::WriteByte(int byte)
{
    // The write lock comes before the port lock, in the documented order. It is not recursive, so
    // a write must not start another one on the same thread.
    std::lock_guard write(m_writeLock);
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->WriteByte(byte);
}

bool CPortMan::Write(const unsigned char* data, int count)
{
    std::lock_guard write(m_writeLock);
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->Write(data, count);
}

// This and the modem line calls after it skip m_writeLock, so a line can be read or switched while
// a long write runs. The shared hold keeps the port object alive for the length of the call.
bool CPortMan::IsDsrOn() const
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->IsDsrOn();
}

bool CPortMan::IsCtsOn() const
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->IsCtsOn();
}

bool CPortMan::SetRts()
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->SetRts();
}

bool CPortMan::ClearRts()
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->ClearRts();
}

bool CPortMan::SetDtr()
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->SetDtr();
}

bool CPortMan::ClearDtr()
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->ClearDtr();
}

bool CPortMan::CanSendBreak() const
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->CanSendBreak();
}

bool CPortMan::SetBreak(bool on)
{
    std::shared_lock port(m_portLock);
    return m_pPort && m_pPort->SetBreak(on);
}

int CPortMan::OnDeviceChange(EDeviceChange change, const std::string& devicePath)
{
    switch (change) {
    case EDeviceChange::Arrived: return HandleDeviceEvent(devicePath, true);
    // Both removal stages take the same path. If the first took the port off line, the second
    // finds it so and returns -1 without closing or reporting again.
    case EDeviceChange::RemovalPending:
    case EDeviceChange::RemovalComplete: return HandleDeviceEvent(devicePath, false);
    }
    return 0;
}

int CPortMan::HandleDeviceEvent(const std::string& devicePath, bool arrived)
{
    if (devicePath.empty())
        return 0;
    return ProcessDeviceEvent(devicePath, arrived);
}

int CPortMan::ProcessDeviceEvent(const std::string& name, bool arrived)
{
    CPortManLock::CGuard guard(m_lock);
    if (m_state == PS_GRANTED)
        return 0;
    // An arriving device may be new to the list, and it has to be listed before it can be marked
    // present.
    if (arrived)
        MakeKnown(name);
    // A server that does not answer now is still where the user said: a network port stays
    // listed through a lost connection, before its departure is told.
    m_portList.SetPresent(name, arrived || IsNetworkPortName(name));
    // Without the handler the manager is being destroyed: a change that waited for the lock
    // meanwhile must not reopen the port.
    if (!m_pDeviceChangeHandler || !IsThisDevice(name))
        return 0;
    if (arrived) {
        // Only a port that went off line is reopened; one that is open or was never opened is left
        // alone. A newer queued change makes this arrival out of date.
        if (!IsOffline(m_state) || IsSuperseded())
            return 0;
        // Turns on the repeated attempts for this one open; OpenCurrentLocked clears it again.
        m_bRetry = true;
        OpenCurrentLocked();
        // Sent whether or not the reopen succeeded, so a receiver learns the outcome from the
        // state.
        FireEvent(kPevDeviceBack, 0);
        return 1;
    }
    if (!IsOffline(m_state)) {
        GoOfflineLocked();
        FireEvent(kPevDeviceGone, 0);
    }
    return -1;
}

void CPortMan::QueueHangUp()
{
    std::lock_guard hangUp(m_hangUpLock);
    // The number ties the report to one opening. If opening 3 hangs up and the owner reopens as
    // number 4 before it is handled, HandleHangUp sees 3 against 4 and ignores it.
    if (m_pDeviceChangeHandler)
        m_pDeviceChangeHandler->EnqueueHangUp(m_openCount.load());
}

void CPortMan::HandleHangUp(unsigned openCount)
{
    CPortManLock::CGuard guard(m_lock);
    // A port that was closed or opened again since did not hang up.
    if (m_state != PS_OPEN || openCount != m_openCount.load())
        return;
    // A copy, because a reopen below may assign m_symbolicLink while the name is in use.
    const std::string link = m_symbolicLink;
    ProcessDeviceEvent(link, false);
    // The state is asked again because the removal's event callback has run in between.
    if (m_state == PS_OFFLINE && IsNetworkPortName(link)) {
        RetryNetworkPortLocked();
        return;
    }
    // A link retargeted before the hang-up was seen may send no arrival of its own: a path
    // that leads to another live port now is one. The node that hung up is no such port, not
    // even when its number has been given to someone else's pseudo-terminal meanwhile.
    if (m_state != PS_OFFLINE || !m_portList.IsCom(link))
        return;
    const std::string node = CDeviceSource::CanonicalNode(m_portList.OpenPathOf(link));
    // For example, a link that led to /dev/pts/4 and now leads to a live /dev/pts/7 is reopened,
    // while one still leading to /dev/pts/4 waits for an arrival.
    if (!node.empty() && node != m_openedNode && InspectTtyNode(node))
        ProcessDeviceEvent(link, true);
}

void CPortMan::RetryNetworkPortLocked()
{
    NoteChangeLocked();
    unsigned change = m_changeCount;
    m_hChanged.Reset();
    m_hRetryCancel.Reset();
    // The pauses run 1000, 2000, 4000, 8000 and 16000 ms; doubling again would give 32000, so they
    // stay at 30000 from then on.
    for (int pauseMs = kNetworkRetryFirstMs;;
         pauseMs = std::min(2 * pauseMs, kNetworkRetryLongestMs)) {
        m_lock.WaitUnlocked(m_hChanged, pauseMs);
        // Whatever the others did meanwhile wins; without the handler the manager is ending.
        if (m_changeCount != change || m_hRetryCancel.IsSet() || !m_pDeviceChangeHandler ||
            m_state != PS_OFFLINE)
            return;
        // Set only around this open: MakePortFor reads it, and an ordinary open by the owner must
        // not get the long wait.
        m_bNetworkRetry = true;
        const bool opened = OpenCurrentLocked();
        m_bNetworkRetry = false;
        if (opened) {
            FireEvent(kPevDeviceBack, 0);
            return;
        }
        // A cancel that arrived during the attempt is honoured here, before another pause starts.
        if (m_hRetryCancel.IsSet())
            return;
        // The failed attempt raised the count and set the event through its own NoteChangeLocked.
        // Without taking both anew, the next pause would end at once and look like someone else's
        // change.
        change = m_changeCount;
        m_hChanged.Reset();
    }
}

// Caller holds m_lock, which IsThisDevice needs for the state and links it compares. Without a
// handler nothing can be queued, so the answer is false.
bool CPortMan::IsSuperseded()
{
    return m_pDeviceChangeHandler &&
           m_pDeviceChangeHandler->HasQueuedChange(
               [this](const std::string& devicePath) { return IsThisDevice(devicePath); });
}

bool CPortMan::IsThisDevice(const std::string& name) const
{
    // Comparing links rather than names lets different names of one list entry match the same
    // device.
    const std::string link = m_portList.LinkOf(name);
    if (EqualIgnoringCase(link, m_symbolicLink))
        return true;
    // The last link counts only while off line or granted, so with a port open an event for an
    // earlier device does not touch it.
    return IsOffline(m_state) && EqualIgnoringCase(link, m_lastLink);
}
