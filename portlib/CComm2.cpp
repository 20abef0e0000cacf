// CComm2 on a CSerialDevice. The reader loop waits for {stop, device readable, restart}; line
// events come from sampling the line state while the device has modem lines or counters.
#include "portlib/CComm2.h"

#include "platform/serial/CSerialDevice.h"
#include "platform/serial/CommEvents.h"
#include "platform/serial/SerialDeviceFactory.h"
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kInQueueSize = 65536;
constexpr unsigned kOutQueueSize = 4096;
constexpr std::uint32_t kDefaultWriteConstantMs = 5000;
constexpr std::uint16_t kXonXoffLimit = 100;
constexpr char kXonChar = 0x11;
constexpr char kXoffChar = 0x13;

// Events the reader always waits for: they keep the modem status and the line errors current.
constexpr std::uint32_t kBaseWaitMask = kEvCts | kEvDsr | kEvBreak | kEvErr | kEvRing;
// How often modem lines and line counters are looked at where the kernel cannot wait for the
// lines, and while announced bytes wait to be read: an idle port on such a device wakes 20
// times a second, one on a pseudo-terminal never.
constexpr int kLineSampleMs = 50;
// How often the line counters alone are looked at while the kernel waits for the modem lines:
// errors that come without data (a break) and a change the wait missed still show.
constexpr int kCounterSampleMs = 500;
constexpr int kErrorBurstLimit = 10;
constexpr int kErrorBurstPauseMs = 100;
constexpr int kDrainStepMs = 5;
constexpr int kDrainStallMs = 5000;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

int MsUntil(long long deadlineMs)
{
    return static_cast<int>(std::clamp<long long>(deadlineMs - NowMs(), 0, 0x7fffffff));
}

// A total time limit of multiplier × count + constant; -1 when both are 0 (no limit).
long long TotalLimitMs(std::uint32_t multiplier, std::uint32_t constant, int count)
{
    if (multiplier == 0 && constant == 0)
        return -1;
    return static_cast<long long>(multiplier) * count + constant;
}

} // namespace

CComm2::CComm2(CDcb* pOwner) : CPort(pOwner), m_pDevice(CreateSerialDevice())
{
    m_inQueueSize = kInQueueSize;
    m_outQueueSize = kOutQueueSize;
    m_timeouts.readInterval = kMaxDword;
    m_timeouts.writeTotalConstant = kDefaultWriteConstantMs;
}

CComm2::~CComm2()
{
    Close();
}

bool CComm2::Fail(int error)
{
    m_lastError = error;
    return false;
}

bool CComm2::FailFromDevice()
{
    return Fail(m_pDevice->LastError());
}

bool CComm2::OpenComm(const std::string& path, const CDcbRecord& dcb)
{
    Close();
    m_hAbort.Reset();
    m_dcb = dcb;
    // The reason of this open, not of an earlier session.
    m_commErrors = 0;
    m_lastError = 0;
    {
        std::unique_lock lock(m_deviceMutex);
        if (!m_pDevice->Open(path))
            return FailFromDevice();
        m_bOpen = true;
    }
    // The kernel sizes the driver queues itself; m_timeouts serve the caller-side transfers.
    if (!ApplySettings()) {
        std::unique_lock lock(m_deviceMutex);
        m_pDevice->Close();
        m_bOpen = false;
        return false;
    }
    if (m_dcb.DtrControl() == kLineControlOn)
        SetDtr();
    StartReader();
    return true;
}

bool CComm2::ApplySettings()
{
    m_dcb.length = 28;
    m_dcb.xonLim = kXonXoffLimit;
    m_dcb.xoffLim = kXonXoffLimit;
    m_dcb.xonChar = kXonChar;
    m_dcb.xoffChar = kXoffChar;
    m_dcb.flags |= kDcbBinary;
    m_dcb.flags &= ~kDcbDsrSensitivity;
    WaitTxEmpty();

    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    const bool applied = m_pDevice->ApplyDcb(m_dcb);
    if (!applied) {
        FailFromDevice();
        std::uint32_t errors = 0;
        m_pDevice->ClearCommError(errors);
        m_commErrors = errors;
    }
    m_bDsrFlow = (m_dcb.flags & kDcbOutxDsrFlow) != 0;
    std::uint32_t status = 0;
    m_pDevice->GetModemStatus(status);
    m_modemStatus = status;
    return applied;
}

bool CComm2::CloseDevice()
{
    // Also when a callback closes the port: its reader loop is still on the stack then.
    m_modemWatch.Stop();
    std::unique_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return true;
    if (m_bBreakOn.exchange(false))
        m_pDevice->SetBreak(false);
    m_pDevice->SetModemLine(EModemLine::Dtr, false);
    m_pDevice->Purge(true, true);
    m_pDevice->Close();
    m_bOpen = false;
    return true;
}

bool CComm2::WaitDevice(bool forWrite, int timeoutMs)
{
    const int fd = m_pDevice->Fd();
    const CWaitItem items[] = {CWaitItem::Of(m_hAbort),
                               forWrite ? CWaitItem::Writable(fd) : CWaitItem::Readable(fd)};
    const CWaitResult result = WaitForAny(items, timeoutMs);
    switch (result.outcome) {
    case EWaitOutcome::Ready:
        if (result.index == 0)
            return Fail(ECANCELED);
        return true;
    case EWaitOutcome::Timeout: return Fail(ETIMEDOUT);
    case EWaitOutcome::Failed: break;
    }
    return Fail(result.error);
}

int CComm2::Read(unsigned char* buffer, int count)
{
    if (!buffer || count <= 0)
        return 0;
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen) {
        Fail(EBADF);
        return 0;
    }
    return ReadLocked(buffer, count, Timeouts());
}

// The read time-outs: interval kMaxDword with both totals 0 returns at once; interval and
// multiplier kMaxDword with a constant returns at once with what is there, else waits up to
// the constant for the first byte; otherwise the total limit bounds the read and the
// interval the gap between two bytes.
int CComm2::ReadLocked(unsigned char* buffer, int count, const CCommTimeouts& timeouts)
{
    const bool returnAtOnce = timeouts.readInterval == kMaxDword &&
                              timeouts.readTotalMultiplier == 0 && timeouts.readTotalConstant == 0;
    const bool firstByteOnly =
        timeouts.readInterval == kMaxDword && timeouts.readTotalMultiplier == kMaxDword;
    const long long totalMs = firstByteOnly ? timeouts.readTotalConstant
                                            : TotalLimitMs(timeouts.readTotalMultiplier,
                                                           timeouts.readTotalConstant, count);
    const bool useInterval =
        !firstByteOnly && timeouts.readInterval != 0 && timeouts.readInterval != kMaxDword;
    // Beyond the int range a wait would count as one without limit.
    const int intervalMs =
        static_cast<int>(std::min<std::uint32_t>(timeouts.readInterval, 0x7fffffff));
    const long long startMs = NowMs();
    int got = 0;
    for (;;) {
        const long n = m_pDevice->Read(buffer + got, static_cast<std::size_t>(count - got));
        if (n < 0) {
            FailFromDevice();
            return got;
        }
        got += static_cast<int>(n);
        if (got == count || returnAtOnce || (firstByteOnly && got > 0))
            return got;
        int waitMs = totalMs < 0 ? -1 : MsUntil(startMs + totalMs);
        if (useInterval && got > 0)
            waitMs = waitMs < 0 ? intervalMs : std::min(waitMs, intervalMs);
        if (waitMs == 0 || !WaitDevice(false, waitMs))
            return got;
    }
}

int CComm2::ReadAvailable(unsigned char* buffer, int maximum)
{
    if (!buffer || maximum <= 0)
        return 0;
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return 0;
    return ReadAvailableLocked(buffer, maximum, false);
}

// The reader keeps the last error word it found for GetErrorMessageId; its own clean
// queries do not wipe it, a caller's query does.
int CComm2::ReadAvailableLocked(unsigned char* buffer, int maximum, bool byReader,
                                bool* pErrorsFound)
{
    std::uint32_t errors = 0;
    if (!m_pDevice->ClearCommError(errors)) {
        FailFromDevice();
        return 0;
    }
    if (errors != 0 || !byReader)
        m_commErrors = errors;
    if (pErrorsFound)
        *pErrorsFound = errors != 0;
    if (errors != 0)
        return 0;
    // The device never blocks: one read takes what is queued, up to maximum, without asking
    // for the queue count first.
    const long n = m_pDevice->Read(buffer, static_cast<std::size_t>(maximum));
    if (n < 0) {
        FailFromDevice();
        return 0;
    }
    return static_cast<int>(n);
}

int CComm2::GetByte()
{
    unsigned char byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

bool CComm2::ReadByte(int* pByte)
{
    unsigned char byte = 0;
    if (!pByte || Read(&byte, 1) != 1)
        return false;
    *pByte = byte;
    return true;
}

bool CComm2::WriteByte(int byte)
{
    const unsigned char data = static_cast<unsigned char>(byte);
    return Write(&data, 1);
}

// Output held by DSR: DTR/DSR flow control has no kernel equivalent, so the write path waits
// for DSR itself. False when the deadline (-1: none) passes or the port closes first.
bool CComm2::WaitForDsr(long long deadlineMs)
{
    for (;;) {
        std::uint32_t status = 0;
        if (!m_pDevice->GetModemStatus(status))
            return FailFromDevice();
        if (!m_pDevice->CanSampleLineState() || (status & kMsDsrOn))
            return true;
        const int stepMs =
            deadlineMs < 0 ? kLineSampleMs : std::min(kLineSampleMs, MsUntil(deadlineMs));
        if (stepMs == 0)
            return Fail(ETIMEDOUT);
        if (m_hAbort.Wait(stepMs))
            return Fail(ECANCELED);
    }
}

bool CComm2::Write(const unsigned char* data, int count)
{
    return WriteBytes(data, count, true);
}

bool CComm2::WriteNoWait(const unsigned char* data, int count)
{
    return WriteBytes(data, count, false);
}

// Writes with waits for room (and for DSR) bounded by the write time-outs, or without any:
// then true only when the driver took everything at once.
bool CComm2::WriteBytes(const unsigned char* data, int count, bool wait)
{
    if (count == 0)
        return true;
    if (!data || count < 0)
        return Fail(EINVAL);
    const CCommTimeouts timeouts = Timeouts();
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    const long long limitMs =
        TotalLimitMs(timeouts.writeTotalMultiplier, timeouts.writeTotalConstant, count);
    const long long deadlineMs = !wait ? NowMs() : (limitMs < 0 ? -1 : NowMs() + limitMs);
    int sent = 0;
    while (sent < count) {
        if (m_bDsrFlow && !WaitForDsr(deadlineMs))
            return false;
        const long n = m_pDevice->Write(data + sent, static_cast<std::size_t>(count - sent));
        if (n < 0)
            return FailFromDevice();
        sent += static_cast<int>(n);
        if (sent == count)
            break;
        if (!wait)
            return Fail(EAGAIN);
        const int waitMs = deadlineMs < 0 ? -1 : MsUntil(deadlineMs);
        if (waitMs == 0)
            return Fail(ETIMEDOUT);
        if (!WaitDevice(true, waitMs))
            return false;
    }
    return true;
}

int CComm2::GetOutQueueCount()
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return 0;
    std::uint32_t errors = 0;
    int queued = 0;
    if (!m_pDevice->ClearCommError(errors, nullptr, &queued)) {
        FailFromDevice();
        return 0;
    }
    m_commErrors = errors;
    return queued;
}

void CComm2::WaitTxEmpty()
{
    // The drain is watched through the output count, so it takes nothing from the reader loop.
    int lastQueued = -1;
    long long lastMoveMs = NowMs();
    for (;;) {
        {
            std::shared_lock lock(m_deviceMutex);
            if (!m_bOpen)
                return;
            std::uint32_t errors = 0;
            int queued = 0;
            if (!m_pDevice->ClearCommError(errors, nullptr, &queued)) {
                FailFromDevice();
                return;
            }
            m_commErrors = errors;
            if (queued == 0)
                return;
            if (queued != lastQueued) {
                lastQueued = queued;
                lastMoveMs = NowMs();
            } else if (NowMs() - lastMoveMs >= kDrainStallMs) {
                return;
            }
        }
        if (m_hAbort.Wait(kDrainStepMs))
            return;
    }
}

bool CComm2::PurgeRx()
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    return m_pDevice->Purge(true, false) || FailFromDevice();
}

bool CComm2::SetTimeouts(const CCommTimeouts* pTimeouts)
{
    if (!pTimeouts)
        return Fail(EINVAL);
    {
        std::lock_guard lock(m_timeoutsMutex);
        m_timeouts = *pTimeouts;
    }
    return m_bOpen || Fail(EBADF);
}

CCommTimeouts CComm2::Timeouts() const
{
    std::lock_guard lock(m_timeoutsMutex);
    return m_timeouts;
}

int CComm2::GetErrorMessageId() const
{
    using namespace ResourceIds;
    const std::uint32_t errors = m_commErrors;
    if (errors == 0) {
        switch (m_lastError) {
        case EBUSY:
        case EWOULDBLOCK: return kDeviceInUse;
        case EACCES:
        case EPERM: return kPortPermissionDenied;
        case EINVAL: return kParametersNotSupported;
        default: return kComPortNotOpened;
        }
    }
    if (errors & kCeMode)
        return kParametersNotSupported;
    if (errors & (kCeOverrun | kCeRxOver))
        return kOverrunError;
    if (errors & kCeFrame)
        return kFrameError;
    if (errors & kCeRxParity)
        return kParityError;
    if (errors & kCeIoe)
        return kIoError;
    if (errors & kCeTxFull)
        return kOverrunError;
    if (errors & kCePto)
        return kTimeoutError;
    return kUnknownCommError;
}

bool CComm2::GetModemStatus(std::uint32_t* pStatus)
{
    if (!pStatus)
        return false;
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    return m_pDevice->GetModemStatus(*pStatus) || FailFromDevice();
}

bool CComm2::SetLine(EModemLine line, bool on)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    return m_pDevice->SetModemLine(line, on) || FailFromDevice();
}

bool CComm2::SetRts()
{
    return SetLine(EModemLine::Rts, true);
}

bool CComm2::ClearRts()
{
    return SetLine(EModemLine::Rts, false);
}

bool CComm2::SetDtr()
{
    return SetLine(EModemLine::Dtr, true);
}

bool CComm2::ClearDtr()
{
    return SetLine(EModemLine::Dtr, false);
}

bool CComm2::SetBreak(bool on)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        return Fail(EBADF);
    if (!m_pDevice->SetBreak(on))
        return FailFromDevice();
    m_bBreakOn = on;
    return true;
}

std::shared_lock<std::shared_mutex> CComm2::LockOpenDevice() const
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_bOpen)
        lock.unlock();
    return lock;
}

int CComm2::ReaderReadAvailable(unsigned chunk, bool* pErrorsFound)
{
    const auto device = LockOpenDevice();
    return device ? ReadAvailableLocked(m_pReaderBuffer.get(), static_cast<int>(chunk), true,
                                        pErrorsFound)
                  : 0;
}

int CComm2::ReaderInQueueCount()
{
    const auto device = LockOpenDevice();
    int queued = 0;
    return device && m_pDevice->InQueueCount(queued) ? queued : 0;
}

std::uint32_t CComm2::WaitMaskFor(std::uint32_t userMask) const
{
    std::uint32_t mask = kBaseWaitMask;
    if (HasDataCallback())
        mask |= kEvRxChar;
    return (mask | userMask) & 0xFFFF;
}

// The buffer stays with the port between loops and grows only for a larger chunk.
bool CComm2::ReserveReaderBuffer(unsigned chunk)
{
    if (chunk <= m_readerCapacity && m_pReaderBuffer)
        return true;
    m_pReaderBuffer.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(chunk) + 4]);
    m_readerCapacity = m_pReaderBuffer ? chunk : 0;
    return m_pReaderBuffer != nullptr;
}

bool CComm2::TakeReaderSettings(CReaderSession& session)
{
    session.userMask = m_eventMask;
    session.waitMask = WaitMaskFor(session.userMask);
    // A chunk of 0 could never take a byte out of the driver.
    session.chunk = std::max(1u, m_readChunk.load());
    if (ReserveReaderBuffer(session.chunk))
        return true;
    DeliverEvent(kPevReaderFailed, ENOMEM);
    return false;
}

bool CComm2::RestartReader(CReaderSession& session)
{
    // Reset first: a restart asked for while this one is taken over is not lost.
    m_hRestart.Reset();
    session.announced.Forget();
    if (!TakeReaderSettings(session))
        return false;
    // Bytes that waited in the driver while no data callback was set; with EV_RXCHAR in the
    // caller's mask they are the caller's to read.
    if (HasDataCallback() && !(session.userMask & kEvRxChar)) {
        const int n = ReaderReadAvailable(session.chunk);
        if (n > 0)
            DeliverData(m_pReaderBuffer.get(), static_cast<unsigned>(n));
    }
    return true;
}

int CComm2::ReaderWaitMs(const CReaderSession& session) const
{
    const bool timed = session.sampling || session.announced.IsHolding();
    return timed ? MsUntil(session.nextSampleMs) : -1;
}

int CComm2::TickMs(const CReaderSession& session) const
{
    return m_modemWatch.IsWatching() && !session.announced.IsHolding() ? kCounterSampleMs
                                                                       : kLineSampleMs;
}

std::uint32_t CComm2::SampleWhenDue(CReaderSession& session, ELineNews news)
{
    // No tick at all (-1), or not yet.
    const bool tick = ReaderWaitMs(session) == 0;
    const bool errorsRead = std::exchange(session.errorsRead, false);
    const bool linesChanged = news == ELineNews::Changed;
    if (!tick && news == ELineNews::None && !errorsRead)
        return 0;
    const bool watched = m_modemWatch.IsWatching();
    std::uint32_t events = 0;
    if (session.sampling) {
        // The lines cost a USB control transfer on some converters: while the kernel watches
        // them they are queried only when it, or a counter, tells of a change.
        const ELineSample what =
            linesChanged || !watched ? ELineSample::Full : ELineSample::Counters;
        events |= SampleLineState(session.waitMask, what);
    }
    if (tick) {
        session.nextSampleMs = NowMs() + TickMs(session);
        if (session.announced.IsHolding() && session.announced.Update(ReaderInQueueCount()))
            events |= kEvRxChar;
    } else if (!watched) {
        // The watch gave up: sampling takes over at its pace from now on.
        session.nextSampleMs = std::min(session.nextSampleMs, NowMs() + kLineSampleMs);
    }
    return events;
}

std::uint32_t CComm2::SampleLineState(std::uint32_t mask, ELineSample what)
{
    const auto device = LockOpenDevice();
    if (!device)
        return 0;
    CLineState state;
    m_pDevice->SampleLineState(mask, state, what);
    m_modemStatus = state.modemStatus;
    // The reader keeps the last error word it found; a clean sample does not wipe it.
    if (state.errors != 0)
        m_commErrors = state.errors;
    return state.events;
}

// A stop is looked for only before another full block: after a short one the next wait sees
// it anyway, and the look costs a system call per block.
bool CComm2::ReadBurst(CReaderSession& session)
{
    const int full = static_cast<int>(session.chunk);
    for (;;) {
        bool errorsFound = false;
        const int n = ReaderReadAvailable(session.chunk, &errorsFound);
        session.errorsRead = session.errorsRead || errorsFound;
        if (n > 0)
            DeliverData(m_pReaderBuffer.get(), static_cast<unsigned>(n));
        if (n != full)
            return true;
        if (IsStopRequested())
            return false;
    }
}

void CComm2::HandleEvents(CReaderSession& session, std::uint32_t events)
{
    if (events & session.userMask) {
        DeliverEvent(events, 0);
        // The announced bytes are the caller's, with or without an event callback; whether
        // more came is looked at on the short tick.
        if ((events & session.userMask & kEvRxChar) && !session.announced.IsHolding()) {
            session.announced.Hold(ReaderInQueueCount());
            session.nextSampleMs = std::min(session.nextSampleMs, NowMs() + kLineSampleMs);
        }
    }
    if ((events & kEvErr) && ++session.errorEvents > kErrorBurstLimit) {
        m_hStopRequest.Wait(kErrorBurstPauseMs);
        session.errorEvents = 0;
    }
}

// A device that hung up stays readable; once its last bytes are taken the loop ends. Bytes
// the caller reads itself do not hold the end back.
bool CComm2::IsHungUp(const CReaderSession& session)
{
    const bool readsData = (session.waitMask & kEvRxChar) && !(session.userMask & kEvRxChar);
    return !readsData || ReaderInQueueCount() == 0;
}

CReaderEnd CComm2::ReaderRun()
{
    CReaderSession session;
    if (!TakeReaderSettings(session))
        return CReaderEnd::Failed(ENOMEM);
    {
        const auto device = LockOpenDevice();
        // Closed before the loop began: its stop request is on the way.
        if (!device)
            return CReaderEnd::Stopped();
        session.fd = m_pDevice->Fd();
        session.sampling = m_pDevice->CanSampleLineState();
        // Without the thread the lines are sampled, as where the kernel cannot wait.
        if (m_pDevice->HasModemLines())
            m_modemWatch.Start(*m_pDevice);
    }
    const CReaderEnd end = RunReaderLoop(session);
    m_modemWatch.Stop();
    return end;
}

CReaderEnd CComm2::RunReaderLoop(CReaderSession& session)
{
    session.nextSampleMs = NowMs() + TickMs(session);
    for (;;) {
        const bool pollData = (session.waitMask & kEvRxChar) && !session.announced.IsHolding();
        const CWaitResult wake =
            WaitReader(pollData ? session.fd : -1, ReaderWaitMs(session), &m_modemWatch.Event());
        if (wake.outcome == EWaitOutcome::Failed)
            return CReaderEnd::Failed(static_cast<std::uint32_t>(wake.error));
        const bool ready = wake.outcome == EWaitOutcome::Ready;
        if (ready && wake.index == kReaderStop)
            return CReaderEnd::Stopped();
        if (ready && wake.index == kReaderRestart) {
            if (!RestartReader(session))
                return CReaderEnd::Failed(ENOMEM);
            continue;
        }
        const bool readable = ready && wake.index == kReaderDevice;
        // The watch's news is looked for on every wake: while data stream in, the device is what
        // wakes the loop, ahead of the watch's event.
        const ELineNews news = (ready && wake.index == kReaderLineChange) || m_modemWatch.HasNews()
                                   ? m_modemWatch.TakeNews()
                                   : ELineNews::None;
        const std::uint32_t events =
            ((readable ? kEvRxChar : 0) | SampleWhenDue(session, news)) & session.waitMask;
        if ((events & kEvRxChar) && !(session.userMask & kEvRxChar) && !ReadBurst(session))
            return CReaderEnd::Stopped();
        HandleEvents(session, events);
        if (readable && wake.hangup && IsHungUp(session))
            return CReaderEnd::HungUp(EIO);
    }
}

int CComm2::GetHandOverFd() const
{
    return IsOpen() ? m_pDevice->Fd() : -1;
}
