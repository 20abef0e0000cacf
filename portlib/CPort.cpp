// CPort: the stand-by behaviour and the reader protocol.
#include "portlib/CPort.h"

#include "portlib/CDcb.h"
#include "portlib/CPortHangUpListener.h"
#include "portlib/CThreadMan.h"
#include "portlib/MessagePump.h"
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"

#include <chrono>

namespace {

constexpr int kStopWaitMs = 1000;
constexpr int kStandByBaudValue = 921000;

} // namespace

CPort::CPort(CDcb* pOwner) : m_pOwner(pOwner)
{
    m_pOwner->m_bAdjustable = true;
}

CPort::~CPort() = default;

bool CPort::Open(const std::string&, CPortDataCallback*, unsigned, CPortEventCallback*,
                 std::uint32_t)
{
    return false;
}

bool CPort::ApplySettings()
{
    return false;
}

bool CPort::Close()
{
    const CCloseScope closing(*this);
    // A transfer in flight gives up first, so that the close does not wait for its time limit.
    m_hAbort.Set();
    StopReader(true);
    return CloseDevice();
}

bool CPort::CloseDevice()
{
    return false;
}

bool CPort::SetQueueSizes(unsigned inQueueSize, unsigned outQueueSize)
{
    m_inQueueSize = inQueueSize;
    m_outQueueSize = outQueueSize;
    return false;
}

int CPort::Read(unsigned char*, int)
{
    return 0;
}

int CPort::ReadAvailable(unsigned char*, int)
{
    return 0;
}

int CPort::GetByte()
{
    return -1;
}

bool CPort::ReadByte(int*)
{
    return false;
}

bool CPort::WriteByte(int)
{
    return false;
}

bool CPort::Write(const unsigned char*, int)
{
    return false;
}

bool CPort::WriteNoWait(const unsigned char*, int)
{
    return false;
}

int CPort::GetOutQueueCount()
{
    return 0;
}

void CPort::WaitTxEmpty() {}

bool CPort::PurgeRx()
{
    return false;
}

bool CPort::SetTimeouts(const CCommTimeouts*)
{
    return false;
}

int CPort::GetErrorMessageId() const
{
    return ResourceIds::kComPortNotOpened;
}

int CPort::GetBaudValue(const std::string&) const
{
    return kStandByBaudValue;
}

bool CPort::IsDsrOn() const
{
    return (m_modemStatus.load() & kMsDsrOn) != 0;
}

bool CPort::IsCtsOn() const
{
    return (m_modemStatus.load() & kMsCtsOn) != 0;
}

bool CPort::IsRingOn() const
{
    return (m_modemStatus.load() & kMsRingOn) != 0;
}

bool CPort::GetModemStatus(std::uint32_t*)
{
    return true;
}

bool CPort::SetRts()
{
    return false;
}

bool CPort::ClearRts()
{
    return false;
}

bool CPort::SetDtr()
{
    return false;
}

bool CPort::ClearDtr()
{
    return false;
}

bool CPort::SetBreak(bool)
{
    return false;
}

bool CPort::CanSendBreak() const
{
    return false;
}

bool CPort::StartReading(CPortDataCallback* pDataCallback, unsigned readChunk,
                         CPortEventCallback* pEventCallback, std::uint32_t eventMask)
{
    std::lock_guard lock(m_readerStateMutex);
    // The callbacks that a closing port's stop cleared stay cleared.
    if (m_closeCount > 0)
        return false;
    m_readChunk = readChunk;
    m_pDataCallback = pDataCallback;
    m_pEventCallback = pEventCallback;
    m_eventMask = eventMask;
    if (m_bReading && !m_bStopped) {
        // The running loop takes the new callbacks.
        m_hRestart.Set();
        return true;
    }
    // A loop that ended on its own before the callbacks were set (a read that failed at once)
    // told nobody: it runs again, now with someone to tell.
    m_bReading = false;
    return StartReaderLocked();
}

bool CPort::IsSerial() const
{
    return false;
}

int CPort::GetHandOverFd() const
{
    return -1;
}

bool CPort::IsOpen() const
{
    return false;
}

void CPort::SetThreadMan(CThreadMan* pThreadMan)
{
    m_pThreadMan = pThreadMan;
}

bool CPort::StartReader()
{
    std::lock_guard lock(m_readerStateMutex);
    return StartReaderLocked();
}

// The abort event is left alone: a close sets it and only the next open resets it, so that a
// caller-side transfer that starts during the close ends at once.
bool CPort::StartReaderLocked()
{
    if (m_closeCount > 0)
        return false;
    if (m_bReading || !IsOpen())
        return true;
    m_bStopped = false;
    m_bStopRequested = false;
    m_hStopRequest.Reset();
    m_hRestart.Reset();
    m_bReading = true;
    if (m_pThreadMan)
        m_pThreadMan->Wake();
    return true;
}

bool CPort::StopReader(bool pumpMessages)
{
    bool loopOwed = false;
    {
        std::lock_guard lock(m_readerStateMutex);
        if (m_bReading) {
            m_pDataCallback = nullptr;
            m_pEventCallback = nullptr;
            m_bReading = false;
            m_bStopRequested = true;
            m_hStopRequest.Set();
        }
        loopOwed = !m_bStopped;
    }
    // Without a loop the worker is not looked at: a port may outlive it (a destructor's
    // close). Without a worker no loop runs; on the worker itself (a callback that closes the
    // port) the loop sees the stop request once the callback returns. Any other thread waits
    // for that loop, whether or not this call stopped it.
    if (loopOwed && m_pThreadMan && m_pThreadMan->IsRunning() && !m_pThreadMan->IsWorkerThread())
        WaitStopped(pumpMessages);
    return true;
}

bool CPort::IsLoopRunning()
{
    std::lock_guard lock(m_readerStateMutex);
    return m_bRunning;
}

void CPort::WaitStopped(bool pumpMessages)
{
    std::unique_lock lock(m_readerStateMutex);
    const auto stopped = [this] { return m_bStopped; };
    if (pumpMessages)
        WaitPumping(lock, m_readerStateChanged, stopped);
    else
        m_readerStateChanged.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), stopped);
}

CPort::CCloseScope::CCloseScope(CPort& port) : m_port(port)
{
    std::lock_guard lock(m_port.m_readerStateMutex);
    ++m_port.m_closeCount;
}

CPort::CCloseScope::~CCloseScope()
{
    std::lock_guard lock(m_port.m_readerStateMutex);
    --m_port.m_closeCount;
}

std::uint32_t CPort::ReaderThreadBody()
{
    ReaderBegin();
    const CReaderEnd end = ReaderRun();
    if (end.hungUp)
        ReportHangUp();
    ReaderEnd();
    return end.code;
}

CReaderEnd CPort::ReaderRun()
{
    return CReaderEnd::Failed(kInternalError);
}

void CPort::ReaderBegin()
{
    std::lock_guard lock(m_readerStateMutex);
    m_bRunning = true;
}

void CPort::ReaderEnd()
{
    std::lock_guard lock(m_readerStateMutex);
    m_bRunning = false;
    m_bStopped = true;
    m_readerStateChanged.notify_all();
}

CWaitResult CPort::WaitReader(int deviceFd, int timeoutMs, const CEvent* pLineChange) const
{
    const CWaitItem items[] = {CWaitItem::Of(m_hStopRequest), CWaitItem::Readable(deviceFd),
                               CWaitItem::Of(m_hRestart),
                               pLineChange ? CWaitItem::Of(*pLineChange) : CWaitItem::Readable(-1)};
    return WaitForAny(items, timeoutMs);
}

void CPort::DeliverData(const unsigned char* data, unsigned count)
{
    if (CPortDataCallback* callback = m_pDataCallback.load())
        (*callback)(data, count);
}

void CPort::DeliverEvent(std::uint32_t eventWord, std::uint32_t errorCode)
{
    if (CPortEventCallback* callback = m_pEventCallback.load())
        (*callback)(eventWord, errorCode);
}

void CPort::ReportHangUp()
{
    if (CPortHangUpListener* listener = m_pHangUpListener.load())
        listener->OnPortHangUp();
}
