// CPortTcp: the session of one open (connect on the worker, the answer Open waits for), the
// reader loop, and the writes with the control bytes between their blocks.
#include "portlib/CPortTcp.h"

#include "platform/serial/CommEvents.h"
#include "platform/sys/Wait.h"
#include "portlib/CDcb.h"
#include "portlib/CThreadMan.h"
#include "portlib/MessagePump.h"
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Runs a network connection as if it were a serial port. Open starts the reader, which connects,
// negotiates if the derived port needs it, and then hands received bytes to the callback or keeps
// them, while writes go out on the caller's thread. The session state moves from Connecting to
// Ready and ends as Failed, Lost or Closed; waiters follow it through m_sessionChanged. A writer
// takes the write mutex, then the shared socket mutex, then the control mutex, and new code has to
// keep that order.
constexpr std::size_t kTxBlock = 4096;
constexpr std::uint32_t kDefaultWriteConstantMs = 5000;
// How often a reader with control bytes that did not fit into the socket tries again.
constexpr int kControlRetryMs = 20;
// Setting an abort event doesn't signal the condition variables, so waits on them are cut into
// steps of this length to notice it.
constexpr int kAnswerStepMs = 20;
constexpr int kDrainStepMs = 5;
// WaitTxEmpty gives up when the count of unsent bytes hasn't moved for this long.
constexpr int kDrainStallMs = 5000;

// A deadline that has passed gives 0 and not a negative number, which the waits would take as no
// limit. The upper bound keeps a very long write timeout from overflowing the int.
int ClampMs(long long ms)
{
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

int MessageIdOf(EConnectOutcome outcome)
{
    using namespace ResourceIds;
    switch (outcome) {
    case EConnectOutcome::Refused: return kNetworkConnectionRefused;
    case EConnectOutcome::HostNotFound: return kNetworkHostNotFound;
    case EConnectOutcome::TimedOut: return kNetworkConnectTimeout;
    default: return kComPortNotOpened;
    }
}

// Separates errors that end the session from those that fail just the one write.
bool IsConnectionGone(int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ECONNABORTED ||
           error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH;
}

} // namespace

CPortTcp::CPortTcp(CDcb* pOwner) : CPortTcp(pOwner, CTraits{})
{
    // Raw bytes have no line parameters to change.
    m_pOwner->m_bAdjustable = false;
}

// The store for unread data and the encoding buffer are allocated for ports with control messages
// only; elsewhere a null m_pHold tells the reader to leave bytes in the socket.
CPortTcp::CPortTcp(CDcb* pOwner, CTraits traits)
    : CPort(pOwner), m_traits(traits), m_messageId(ResourceIds::kComPortNotOpened)
{
    // Raw bytes wait in the socket; only a port that reads on without a callback keeps them.
    if (m_traits.controlMessages)
        m_pHold.reset(new unsigned char[kHoldCapacity]);
    m_timeouts.readInterval = kMaxDword;
    m_timeouts.writeTotalConstant = kDefaultWriteConstantMs;
    // Encoding can double each byte of a block, so 4096 bytes may need 8192.
    if (m_traits.controlMessages)
        m_pTxBuffer.reset(new unsigned char[2 * kTxBlock]);
}

// A derived class has to close in its own destructor as well: by the time this one runs, its
// overrides and members are gone.
CPortTcp::~CPortTcp()
{
    Close();
}

// The steady clock keeps deadlines right when the system time is changed.
long long CPortTcp::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns false so that a caller can record the error and fail in one expression.
bool CPortTcp::Fail(int error)
{
    m_lastError = error;
    return false;
}

bool CPortTcp::FailWith(int messageId, int error)
{
    m_messageId = messageId;
    return Fail(error);
}

// kComPortNotOpened doubles as the mark for no particular message: with it set, GetErrorMessageId
// goes on to the line errors and the last error code.
void CPortTcp::ClearFailure()
{
    m_messageId = ResourceIds::kComPortNotOpened;
    m_lastError = 0;
}

// The old session is closed first, then the state is reset and set to Connecting, and only then is
// the reader started, because ConnectSession gives up in any other state. The return value tells
// whether the port is usable or still on its way.
bool CPortTcp::Open(const std::string& deviceName, CPortDataCallback* pDataCallback,
                    unsigned readChunk, CPortEventCallback* pEventCallback, std::uint32_t eventMask)
{
    Close();
    m_commErrors = 0;
    m_lastError = 0;
    m_messageId = ResourceIds::kComPortNotOpened;
    const std::optional<CNetworkPortName> target = ParseNetworkPortName(deviceName);
    if (!target) {
        m_messageId = ResourceIds::kNetworkNameInvalid;
        return Fail(EINVAL);
    }
    // The abort is still set from the close; left so, it would cancel every write of the new
    // session.
    m_hAbort.Reset();
    {
        std::lock_guard lock(m_controlMutex);
        m_bSendSuspended = false;
    }
    // No reader runs at this point, so a derived class can rebuild its protocol state.
    PrepareSession();
    {
        std::lock_guard lock(m_sessionMutex);
        m_target = *target;
        m_session = ESession::Connecting;
        m_bOpenWaiting = true;
        m_bDeparted = false;
    }
    m_bOpen = true;
    StartReading(pDataCallback, readChunk, pEventCallback, eventMask);
    const ESession session = WaitForSession(m_openAnswerMs);
    const CEvent* pAbort = m_pOpenAbort.load();
    // A session still connecting after the answer time counts as opened. The reader carries on,
    // writes wait in WaitUntilReady, and a later failure is reported as a hang-up. If the caller
    // has aborted, the port is closed instead.
    if (session == ESession::Ready ||
        (session == ESession::Connecting && !(pAbort && pAbort->IsSet())))
        return true;
    Close();
    return false;
}

// Waits in short steps, so that a caller with a message pump keeps it going.
CPortTcp::ESession CPortTcp::WaitForSession(int waitMs)
{
    const long long deadlineMs = NowMs() + waitMs;
    const CEvent* pAbort = m_pOpenAbort.load();
    std::unique_lock lock(m_sessionMutex);
    while (m_session == ESession::Connecting && NowMs() < deadlineMs &&
           !(pAbort && pAbort->IsSet())) {
        m_sessionChanged.wait_for(lock, std::chrono::milliseconds(std::min(
                                            kAnswerStepMs, ClampMs(deadlineMs - NowMs()))));
        if (m_session == ESession::Connecting) {
            // Released while messages are dispatched, because a handler may call into this port
            // and the worker needs the mutex to change the state.
            lock.unlock();
            PumpMessages();
            lock.lock();
        }
    }
    // Cleared under the same lock as the state is read, so a failure is told in one way: before
    // this point by Open's result, after it by FailSession marking a departure.
    m_bOpenWaiting = false;
    return m_session;
}

bool CPortTcp::ApplySettings()
{
    return true;
}

// Writers are woken first because they hold the socket mutex shared: the exclusive lock below is
// granted only when they have left.
bool CPortTcp::CloseDevice()
{
    {
        // A write that waits for the peer's flow control ends at once (the abort is set).
        std::lock_guard lock(m_controlMutex);
        m_sendResumed.notify_all();
    }
    {
        std::unique_lock socket(m_socketMutex);
        m_socket.Close();
        m_bOpen = false;
    }
    {
        std::lock_guard lock(m_sessionMutex);
        // A session that failed or was lost keeps that state, so its end isn't mistaken for an
        // ordinary close.
        if (m_session == ESession::Connecting || m_session == ESession::Ready)
            m_session = ESession::Closed;
        m_bOpenWaiting = false;
    }
    std::lock_guard hold(m_holdMutex);
    // Bytes nobody read must not turn up in the next session.
    m_holdStart = m_holdEnd = 0;
    m_bStoreFull = false;
    return true;
}

// m_bOpen alone isn't enough, since it is set while the connection is still being made.
bool CPortTcp::IsConnected() const
{
    return m_bOpen && Session() == ESession::Ready;
}

CPortTcp::ESession CPortTcp::Session() const
{
    return m_session.load();
}

// Only a connecting session becomes ready, so a failure or close that came first stands. Open and
// waiting writers are both woken.
void CPortTcp::MarkReady()
{
    std::lock_guard lock(m_sessionMutex);
    if (m_session == ESession::Connecting)
        m_session = ESession::Ready;
    m_sessionChanged.notify_all();
}

// The first reason is kept: once the session has ended, later calls return without touching the
// message or error. This matters because the reader and a writer may both find the same broken
// connection.
void CPortTcp::FailSession(int messageId, int error, ESession how)
{
    bool departed = false;
    {
        std::lock_guard lock(m_sessionMutex);
        if (m_session != ESession::Connecting && m_session != ESession::Ready)
            return;
        m_messageId = messageId;
        m_lastError = error;
        m_session = how;
        departed = !m_bOpenWaiting;
        m_bDeparted = departed;
        m_sessionChanged.notify_all();
    }
    // Found by a writer: the reader may not be watching the socket.
    if (departed && !(GetThreadMan() && GetThreadMan()->IsWorkerThread()))
        m_hRestart.Set();
}

// The departure flag is taken and cleared together, so a hang-up is reported once. A failure that
// Open itself returns, or a loop started again later, gets the plain failed result.
CReaderEnd CPortTcp::EndOfSession()
{
    std::lock_guard lock(m_sessionMutex);
    const auto code = static_cast<std::uint32_t>(m_lastError.load());
    return std::exchange(m_bDeparted, false) ? CReaderEnd::HungUp(code) : CReaderEnd::Failed(code);
}

void CPortTcp::LoseConnection(int error)
{
    FailSession(ResourceIds::kNetworkConnectionLost, error, ESession::Lost);
}

int CPortTcp::NegotiationFailureId() const
{
    return ResourceIds::kComPortNotOpened;
}

// The target is copied and the connect runs on a local socket, so no mutex is held during what may
// be a long wait.
bool CPortTcp::ConnectSession()
{
    CNetworkPortName target;
    {
        std::lock_guard lock(m_sessionMutex);
        if (m_session != ESession::Connecting)
            return false;
        target = m_target;
    }
    CTcpSocket socket;
    const EConnectOutcome outcome =
        socket.Connect(target.host, target.port, m_connectTimeoutMs, m_hStopRequest);
    // A stop request is not a failure: the session stays Connecting, and a loop started again
    // makes a new attempt.
    if (outcome == EConnectOutcome::Aborted)
        return false;
    if (outcome != EConnectOutcome::Connected) {
        FailSession(MessageIdOf(outcome), socket.LastError());
        return false;
    }
    {
        // The finished socket is put in place under the exclusive lock, because writers and
        // FlushControl use m_socket from other threads.
        std::unique_lock lock(m_socketMutex);
        m_socket = std::move(socket);
    }
    {
        std::lock_guard lock(m_sessionMutex);
        // Counted from here, so a slow connect takes nothing from the time for negotiation.
        m_negotiationDeadlineMs = NowMs() + kNegotiationMs;
    }
    // BeginSession returns true when there is nothing to negotiate. Otherwise AfterReceive marks
    // the session ready, and the flush below sends the first requests.
    if (BeginSession())
        MarkReady();
    FlushControl();
    return true;
}

// The buffer stays with the port between loops and grows only for a larger chunk.
bool CPortTcp::ReserveReaderBuffer(unsigned chunk)
{
    if (chunk <= m_readerCapacity && m_pReaderBuffer)
        return true;
    m_pReaderBuffer.reset(new (std::nothrow) unsigned char[chunk]);
    // A failed allocation leaves capacity 0, so the next call tries again and doesn't rely on the
    // freed buffer.
    m_readerCapacity = m_pReaderBuffer ? chunk : 0;
    return m_pReaderBuffer != nullptr;
}

// Connects if needed, then waits in turn for a stop, a restart, socket data or a timeout. The
// value returned tells whether the loop was stopped, failed, or lost its peer.
CReaderEnd CPortTcp::ReaderRun()
{
    // At least 1, because a read of zero bytes would look like the peer closing.
    unsigned chunk = std::max(1u, m_readChunk.load());
    if (!ReserveReaderBuffer(chunk)) {
        DeliverEvent(kPevReaderFailed, ENOMEM);
        FailSession(ResourceIds::kComPortNotOpened, ENOMEM);
        return CReaderEnd::Failed(ENOMEM);
    }
    // A loop restarted on a live connection finds the socket open and doesn't connect again.
    if (Session() == ESession::Connecting && !m_socket.IsOpen() && !ConnectSession())
        return Session() == ESession::Connecting ? CReaderEnd::Stopped() : EndOfSession();
    // Close ends this loop before it closes the socket, so the descriptor stays valid here.
    const int fd = m_socket.Fd();
    if (fd < 0)
        return CReaderEnd::Stopped();
    for (;;) {
        // A loop started again on a session that has ended (new callbacks after a failure)
        // reports nothing twice: the departure was told when the first loop ended.
        const ESession session = Session();
        if (session == ESession::Failed || session == ESession::Lost)
            return EndOfSession();
        const bool wantsData = HasDataCallback() || m_traits.controlMessages;
        // A raw port without a callback doesn't watch the socket, and neither does a control port
        // whose store is full. Bytes nobody can take would keep the socket readable and the loop
        // spinning.
        const bool pollSocket = wantsData && (HasDataCallback() || CanHold());
        int timeoutMs = -1;
        if (m_traits.controlMessages) {
            std::lock_guard lock(m_controlMutex);
            if (!PendingControl().empty())
                timeoutMs = kControlRetryMs;
        }
        const bool negotiating = Session() == ESession::Connecting;
        if (negotiating) {
            std::lock_guard lock(m_sessionMutex);
            const int leftMs = ClampMs(m_negotiationDeadlineMs - NowMs());
            // The earlier of the two limits wins: with control bytes waiting and 7 ms of
            // negotiation left, the wait is 7 ms and not 20.
            timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
        }
        const CWaitResult wake = WaitReader(pollSocket ? fd : -1, timeoutMs);
        if (wake.outcome == EWaitOutcome::Failed)
            return CReaderEnd::Failed(static_cast<std::uint32_t>(wake.error));
        if (wake.outcome == EWaitOutcome::Ready && wake.index == kReaderStop)
            return CReaderEnd::Stopped();
        if (wake.outcome == EWaitOutcome::Ready && wake.index == kReaderRestart) {
            m_hRestart.Reset();
            // A restart can mean a new callback, a new chunk size, room in the store, or control
            // bytes to retry, so each is looked at again. Stored bytes are delivered before the
            // socket is read, which keeps them in order.
            const unsigned wanted = std::max(1u, m_readChunk.load());
            if (wanted != chunk) {
                chunk = wanted;
                if (!ReserveReaderBuffer(chunk)) {
                    DeliverEvent(kPevReaderFailed, ENOMEM);
                    return CReaderEnd::Failed(ENOMEM);
                }
            }
            if (HasDataCallback())
                DeliverHeld(chunk);
            continue;
        }
        if (wake.outcome == EWaitOutcome::Timeout) {
            FlushControl();
            if (negotiating && Session() == ESession::Connecting) {
                std::unique_lock lock(m_sessionMutex);
                // The wait may have ended just for the control retry, so the deadline itself is
                // checked.
                if (NowMs() >= m_negotiationDeadlineMs) {
                    lock.unlock();
                    FailSession(NegotiationFailureId(), ETIMEDOUT);
                    return EndOfSession();
                }
            }
            continue;
        }
        // Read until a block comes back short: the socket is empty then.
        for (;;) {
            // Asked once per block, so that the bytes go where their room was measured even if the
            // callback changes during the read.
            const bool toCallback = HasDataCallback();
            std::size_t room = chunk;
            if (!toCallback) {
                // A raw port whose callback was taken away meanwhile leaves the bytes.
                if (!m_pHold)
                    break;
                bool filled = false;
                {
                    std::lock_guard hold(m_holdMutex);
                    // Never reads more than the store can take: with 100 bytes free and a chunk of
                    // 1024, it asks for 100. The rest waits in the socket.
                    room = std::min<std::size_t>(chunk, kHoldCapacity - (m_holdEnd - m_holdStart));
                    // The exchange makes the notice go out once when the store fills, not on each
                    // later pass.
                    filled = room == 0 && !std::exchange(m_bStoreFull, true);
                }
                if (filled)
                    OnStoreFull(true);
                if (room == 0)
                    break;
            }
            const long n = m_socket.Read(m_pReaderBuffer.get(), room);
            if (n < 0 && m_socket.LastError() == EAGAIN)
                break;
            if (n <= 0) {
                // A read of 0 means that the peer closed in an orderly way. It sets no error, so
                // one is supplied for the report.
                const int error = n == 0 ? ECONNRESET : m_socket.LastError();
                LoseConnection(error);
                return EndOfSession();
            }
            // The data may be shorter than the block read, or empty, when a derived class takes
            // control bytes out of it.
            const std::size_t data = TakeData(m_pReaderBuffer.get(), static_cast<std::size_t>(n));
            AfterReceive();
            if (m_traits.controlMessages)
                FlushControl();
            if (data > 0) {
                if (toCallback)
                    DeliverData(m_pReaderBuffer.get(), static_cast<unsigned>(data));
                else
                    Hold(m_pReaderBuffer.get(), data);
            }
            // Compared with the bytes read, not the data left after TakeData, since only the
            // former show whether the socket ran empty. The stop check keeps a steady stream from
            // delaying a close.
            if (static_cast<std::size_t>(n) < room || IsStopRequested())
                break;
        }
    }
}

bool CPortTcp::CanHold() const
{
    std::lock_guard hold(m_holdMutex);
    return m_pHold && m_holdEnd - m_holdStart < kHoldCapacity;
}

// Moves the unread bytes to the front before appending, so the free space is in one piece: with
// start 100 and end 300, 200 bytes move to 0 and the end becomes 200.
void CPortTcp::Hold(const unsigned char* data, std::size_t count)
{
    std::lock_guard hold(m_holdMutex);
    if (m_holdStart > 0) {
        std::memmove(m_pHold.get(), m_pHold.get() + m_holdStart, m_holdEnd - m_holdStart);
        m_holdEnd -= m_holdStart;
        m_holdStart = 0;
    }
    // The reader asked for no more than fits.
    count = std::min(count, kHoldCapacity - m_holdEnd);
    std::memcpy(m_pHold.get() + m_holdEnd, data, count);
    m_holdEnd += count;
}

// Shared by the callers' reads and the reader's DeliverHeld. The notice that there is room again
// is given after the hold mutex is released, since a derived class may send a command from it.
std::size_t CPortTcp::TakeHeld(unsigned char* buffer, std::size_t maximum)
{
    std::size_t count = 0;
    bool drained = false;
    {
        std::lock_guard hold(m_holdMutex);
        if (!m_pHold)
            return 0;
        count = std::min(maximum, m_holdEnd - m_holdStart);
        std::memcpy(buffer, m_pHold.get() + m_holdStart, count);
        m_holdStart += count;
        if (m_holdStart == m_holdEnd)
            m_holdStart = m_holdEnd = 0;
        // Half empty again: room enough that the peer need not stop and start at every read.
        drained = m_bStoreFull && m_holdEnd - m_holdStart <= kHoldCapacity / 2;
        if (drained)
            m_bStoreFull = false;
    }
    if (drained)
        OnStoreFull(false);
    return count;
}

// Uses the reader's buffer, so it must run on the reader's thread.
void CPortTcp::DeliverHeld(unsigned chunk)
{
    for (;;) {
        const std::size_t count = TakeHeld(m_pReaderBuffer.get(), chunk);
        if (count == 0)
            return;
        DeliverData(m_pReaderBuffer.get(), static_cast<unsigned>(count));
    }
}

int CPortTcp::Read(unsigned char* buffer, int count)
{
    return ReadAvailable(buffer, count);
}

// Takes what is there and doesn't wait for more. Stored bytes come first, and the socket is read
// directly only for a raw port without a callback, where the reader leaves it alone.
int CPortTcp::ReadAvailable(unsigned char* buffer, int maximum)
{
    if (!buffer || maximum <= 0 || !m_bOpen)
        return 0;
    const bool wasFull = m_pHold && !CanHold();
    auto count = static_cast<int>(TakeHeld(buffer, static_cast<std::size_t>(maximum)));
    // The reader stopped watching the socket while the store was full.
    if (wasFull && count > 0)
        m_hRestart.Set();
    // Raw bytes without a data callback stay in the socket, for the caller to take.
    if (count == 0 && !m_traits.controlMessages && !HasDataCallback()) {
        // The shared lock keeps a close from ending the socket during the read.
        std::shared_lock socket(m_socketMutex);
        if (m_socket.IsOpen() && Session() == ESession::Ready) {
            const long n = m_socket.Read(buffer, static_cast<std::size_t>(maximum));
            count = n > 0 ? static_cast<int>(n) : 0;
        }
    }
    return count;
}

// -1 stands for no byte, which a received 0xFF can't be mixed up with, as it returns 255.
int CPortTcp::GetByte()
{
    unsigned char byte = 0;
    return ReadAvailable(&byte, 1) == 1 ? byte : -1;
}

bool CPortTcp::ReadByte(int* pByte)
{
    unsigned char byte = 0;
    if (!pByte || ReadAvailable(&byte, 1) != 1)
        return false;
    *pByte = byte;
    return true;
}

bool CPortTcp::WriteByte(int byte)
{
    const unsigned char data = static_cast<unsigned char>(byte);
    return Write(&data, 1);
}

bool CPortTcp::Write(const unsigned char* data, int count)
{
    return Send(data, count, true);
}

bool CPortTcp::WriteNoWait(const unsigned char* data, int count)
{
    return Send(data, count, false);
}

std::size_t CPortTcp::EncodeBlock(const unsigned char* data, std::size_t count, unsigned char* out)
{
    std::memcpy(out, data, count);
    return count;
}

// Holds the write mutex for the whole call, so bytes of two writers don't mix and the encoding
// buffer has one user. On failure, part of the data may already have been sent.
bool CPortTcp::Send(const unsigned char* data, int count, bool wait)
{
    if (count == 0)
        return true;
    if (!data || count < 0)
        return Fail(EINVAL);
    CCommTimeouts timeouts;
    {
        std::lock_guard lock(m_timeoutsMutex);
        timeouts = m_timeouts;
    }
    // -1 means no limit. With multiplier 2, constant 500 and 100 bytes, the limit is 700 ms from
    // now, including the wait for another writer.
    long long deadlineMs = -1;
    if (!wait)
        deadlineMs = NowMs();
    else if (timeouts.writeTotalMultiplier != 0 || timeouts.writeTotalConstant != 0)
        deadlineMs = NowMs() + static_cast<long long>(timeouts.writeTotalMultiplier) * count +
                     timeouts.writeTotalConstant;
    std::lock_guard writer(m_writeMutex);
    // Bytes sent while the connection is still being made go once it is up, within the
    // write's time limit. Waited for without the socket, which the connect puts in place.
    if (!WaitUntilReady(deadlineMs))
        return false;
    std::shared_lock socket(m_socketMutex);
    if (!m_socket.IsOpen() || Session() != ESession::Ready)
        return Fail(ENOTCONN);
    const auto total = static_cast<std::size_t>(count);
    for (std::size_t offset = 0; offset < total;) {
        // Smaller blocks give control messages a gap to go through: 10000 bytes are sent as 4096,
        // 4096 and 1808. A raw port has none, so it sends all at once.
        const std::size_t block =
            m_traits.controlMessages ? std::min(kTxBlock, total - offset) : total - offset;
        const unsigned char* bytes = data + offset;
        std::size_t length = block;
        if (m_traits.controlMessages) {
            length = EncodeBlock(bytes, block, m_pTxBuffer.get());
            bytes = m_pTxBuffer.get();
        }
        if (!BeginBlock(deadlineMs))
            return false;
        const bool sent = SendAll(bytes, length, deadlineMs);
        {
            std::lock_guard lock(m_controlMutex);
            // Cleared on failure too; left set, it would make FlushControl hold back control bytes
            // from then on.
            m_bBlockInFlight = false;
        }
        if (!sent)
            return false;
        offset += block;
    }
    // Sends the control bytes that were queued while the last block was on its way.
    FlushControl();
    return true;
}

bool CPortTcp::WaitUntilReady(long long deadlineMs)
{
    std::unique_lock lock(m_sessionMutex);
    while (m_session == ESession::Connecting) {
        if (m_hAbort.IsSet())
            return Fail(ECANCELED);
        const long long nowMs = NowMs();
        if (deadlineMs >= 0 && nowMs >= deadlineMs)
            return Fail(ETIMEDOUT);
        const int stepMs =
            deadlineMs < 0 ? kAnswerStepMs : std::min(kAnswerStepMs, ClampMs(deadlineMs - nowMs));
        m_sessionChanged.wait_for(lock, std::chrono::milliseconds(stepMs));
    }
    return m_session == ESession::Ready || Fail(ENOTCONN);
}

// Waits while the peer holds the data back, sends the control bytes that wait, and marks a
// data block as on its way, so that no control message lands inside it.
bool CPortTcp::BeginBlock(long long deadlineMs)
{
    std::unique_lock lock(m_controlMutex);
    for (;;) {
        if (m_hAbort.IsSet())
            return Fail(ECANCELED);
        if (m_bSendSuspended) {
            if (deadlineMs >= 0 && NowMs() >= deadlineMs)
                return Fail(ETIMEDOUT);
            const int stepMs = deadlineMs < 0
                                   ? kAnswerStepMs
                                   : std::min(kAnswerStepMs, ClampMs(deadlineMs - NowMs()));
            // The wait gives up the control mutex, which the reader needs to handle the peer's
            // resume.
            m_sendResumed.wait_for(lock, std::chrono::milliseconds(stepMs));
            continue;
        }
        const std::span<const std::uint8_t> control = PendingControl();
        if (control.empty()) {
            // Set under the same lock under which the queue was seen empty, so no control bytes
            // can slip in between.
            m_bBlockInFlight = true;
            return true;
        }
        const long n = m_socket.Write(control.data(), control.size());
        if (n < 0) {
            lock.unlock();
            LoseConnection(m_socket.LastError());
            return Fail(m_socket.LastError());
        }
        ConsumeControl(static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < control.size()) {
            // The reader must be able to queue during the wait. The loop then asks for the pending
            // bytes afresh, since another thread may have sent or added some.
            lock.unlock();
            if (!WaitSocket(true, deadlineMs))
                return false;
            lock.lock();
        }
    }
}

// Writes until all is gone, waiting for room after each short write.
bool CPortTcp::SendAll(const unsigned char* data, std::size_t length, long long deadlineMs)
{
    while (length > 0) {
        const long n = m_socket.Write(data, length);
        if (n < 0) {
            const int error = m_socket.LastError();
            if (IsConnectionGone(error))
                LoseConnection(error);
            return Fail(error);
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        if (length > 0 && !WaitSocket(true, deadlineMs))
            return false;
    }
    return true;
}

// The abort is listed first, so index 0 means cancelled even if the socket is ready as well. With
// no time left it fails without looking at the socket.
bool CPortTcp::WaitSocket(bool forWrite, long long deadlineMs)
{
    const int fd = m_socket.Fd();
    const CWaitItem items[] = {CWaitItem::Of(m_hAbort),
                               forWrite ? CWaitItem::Writable(fd) : CWaitItem::Readable(fd)};
    const int timeoutMs = deadlineMs < 0 ? -1 : ClampMs(deadlineMs - NowMs());
    if (timeoutMs == 0)
        return Fail(ETIMEDOUT);
    const CWaitResult result = WaitForAny(items, timeoutMs);
    switch (result.outcome) {
    case EWaitOutcome::Ready: return result.index == 0 ? Fail(ECANCELED) : true;
    case EWaitOutcome::Timeout: return Fail(ETIMEDOUT);
    case EWaitOutcome::Failed: break;
    }
    return Fail(result.error);
}

// Sends what the socket takes now and doesn't wait. While a data block is on its way it leaves the
// bytes to the writer, who flushes after the last block.
void CPortTcp::FlushControl()
{
    std::lock_guard lock(m_controlMutex);
    if (m_bBlockInFlight)
        return;
    // Only tried, because the control mutex is held here and writers take the two in the opposite
    // order: blocking could deadlock.
    std::shared_lock socket(m_socketMutex, std::try_to_lock);
    // A close or the worker's connect holds the socket alone: the bytes wait.
    if (!socket.owns_lock() || !m_socket.IsOpen())
        return;
    const std::span<const std::uint8_t> control = PendingControl();
    if (control.empty())
        return;
    const long n = m_socket.Write(control.data(), control.size());
    if (n > 0)
        ConsumeControl(static_cast<std::size_t>(n));
    // What did not fit now goes when the reader looks again; a caller's flush wakes it.
    if (!PendingControl().empty() && !(GetThreadMan() && GetThreadMan()->IsWorkerThread()))
        m_hRestart.Set();
}

// BeginBlock looks at the flag before each block, so a block already on its way is finished.
void CPortTcp::SetSendSuspended(bool suspended)
{
    // Called with ControlMutex held (from TakeData).
    m_bSendSuspended = suspended;
    if (!suspended)
        m_sendResumed.notify_all();
}

int CPortTcp::GetOutQueueCount()
{
    std::shared_lock socket(m_socketMutex);
    if (!m_socket.IsOpen())
        return 0;
    return std::max(0, m_socket.OutQueueCount());
}

// Returns nothing to tell an empty queue from a stall or an abort; a caller that must know asks
// GetOutQueueCount.
void CPortTcp::WaitTxEmpty()
{
    int lastQueued = -1;
    long long lastMoveMs = NowMs();
    for (;;) {
        const int queued = GetOutQueueCount();
        if (queued == 0)
            return;
        if (queued != lastQueued) {
            // The first count differs from the initial -1, so the stall time starts with the first
            // look and again at each change.
            lastQueued = queued;
            lastMoveMs = NowMs();
        } else if (NowMs() - lastMoveMs >= kDrainStallMs) {
            return;
        }
        // Serves as the pause between looks and ends early on an abort.
        if (m_hAbort.Wait(kDrainStepMs))
            return;
    }
}

// Drops the stored bytes only; what is still in the socket is not touched.
bool CPortTcp::PurgeRx()
{
    if (!m_bOpen)
        return Fail(EBADF);
    bool wasFull = false;
    {
        std::lock_guard hold(m_holdMutex);
        m_holdStart = m_holdEnd = 0;
        wasFull = std::exchange(m_bStoreFull, false);
    }
    if (wasFull) {
        OnStoreFull(false);
        // The reader stopped watching the socket when the store filled and has to look again.
        m_hRestart.Set();
    }
    return true;
}

// The values are stored even on a closed port, though the call then returns false. A write already
// running keeps the copy it took.
bool CPortTcp::SetTimeouts(const CCommTimeouts* pTimeouts)
{
    if (!pTimeouts)
        return Fail(EINVAL);
    std::lock_guard lock(m_timeoutsMutex);
    m_timeouts = *pTimeouts;
    return m_bOpen || Fail(EBADF);
}

// Looks from the most specific to the least: the session's message, then line errors with overrun
// first, then the last error code.
int CPortTcp::GetErrorMessageId() const
{
    using namespace ResourceIds;
    // Why the session failed or ended says more than a line error seen before.
    if (m_messageId != static_cast<int>(kComPortNotOpened))
        return m_messageId;
    const std::uint32_t errors = m_commErrors;
    if (errors & (kCeOverrun | kCeRxOver))
        return kOverrunError;
    if (errors & kCeFrame)
        return kFrameError;
    if (errors & kCeRxParity)
        return kParityError;
    switch (m_lastError) {
    case ETIMEDOUT: return kTimeoutError;
    case EPIPE:
    case ECONNRESET: return kNetworkConnectionLost;
    default: return kComPortNotOpened;
    }
}

// The stored status is handed out even when the port is closed; the result tells whether it is
// current.
bool CPortTcp::GetModemStatus(std::uint32_t* pStatus)
{
    if (!pStatus)
        return false;
    *pStatus = m_modemStatus;
    return m_bOpen || Fail(EBADF);
}
