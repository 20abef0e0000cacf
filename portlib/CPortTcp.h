#pragma once
// The port on a TCP connection ("tcp://HOST:PORT"): raw bytes both ways, with the reader
// protocol, callbacks and error ids of the serial port. The name lookup and the connect run
// on the reader's worker; Open waits a short while for their answer, so that a refused
// connection or an unknown host is told at once, and otherwise lets the worker go on
// connecting (a connect that fails later is a departure of the port, as an unplugged device).
// A connection the peer ends is a departure too: the reader ends as hung up (CReaderEnd).
//
// Without a data callback raw bytes stay in the socket, whose window then holds the peer
// back, until the caller reads them or a callback is set. The telnet variant must read on to
// see the server's messages: it keeps up to kHoldCapacity data bytes for the same two, asks
// the server to hold back while that store is full, and leaves what comes meanwhile to the
// socket. An idle port wakes no thread.
//
// The telnet variant (CPortRfc2217) plugs in through the protected hooks: what it takes out
// of received blocks, the control bytes it queues, and the escaping of sent data.

#include "platform/net/CTcpSocket.h"
#include "portlib/CPort.h"
#include "portlib/NetworkPortName.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>

class CPortTcp : public CPort {
public:
    static constexpr int kDefaultConnectTimeoutMs = 5000;
    // The time the telnet variant's negotiation may take after the connect.
    static constexpr int kNegotiationMs = 3000;
    static constexpr int kDefaultOpenAnswerMs = 500;
    // An answer wait that covers a whole attempt with the default time limits.
    static constexpr int kWholeAttemptMs = kDefaultConnectTimeoutMs + kNegotiationMs + 1000;
    static constexpr std::size_t kHoldCapacity = 65536;

    explicit CPortTcp(CDcb* pOwner);
    ~CPortTcp() override;

    // Starts the connection to the host and port the name gives, with the reader; false at
    // once for a name that is no valid network port name.
    bool Open(const std::string& deviceName, CPortDataCallback* pDataCallback, unsigned readChunk,
              CPortEventCallback* pEventCallback, std::uint32_t eventMask) override;
    // Raw bytes have no line parameters: nothing to apply.
    bool ApplySettings() override;
    // The caller-side reads take the bytes that wait while no data callback is set (raw bytes
    // in the socket, telnet data in the port's store); they never wait.
    int Read(unsigned char* buffer, int count) override;
    int ReadAvailable(unsigned char* buffer, int maximum) override;
    int GetByte() override;
    bool ReadByte(int* pByte) override;
    bool WriteByte(int byte) override;
    // Waits for room as the write time-outs say, and for a connection that is being made;
    // false when the connection is not up by then.
    bool Write(const unsigned char* data, int count) override;
    bool WriteNoWait(const unsigned char* data, int count) override;
    // Bytes the peer has not acknowledged yet.
    int GetOutQueueCount() override;
    void WaitTxEmpty() override;
    bool PurgeRx() override;
    bool SetTimeouts(const CCommTimeouts* pTimeouts) override;
    int GetErrorMessageId() const override;
    bool GetModemStatus(std::uint32_t* pStatus) override;
    bool IsOpen() const override { return m_bOpen.load(); }

    // For the next Open: the connect's time limit, and how long Open waits for the session
    // before it answers (a manager's retries wait for the whole attempt).
    void SetConnectTimeout(int timeoutMs) { m_connectTimeoutMs = timeoutMs; }
    void SetOpenAnswerWait(int waitMs) { m_openAnswerMs = waitMs; }
    // Open gives up (false) as soon as this event is set; null for none. The event must
    // outlive the port.
    void SetOpenAbort(const CEvent* pEvent) { m_pOpenAbort = pEvent; }
    // Connected, and for the telnet variant negotiated: data can flow.
    bool IsConnected() const;

protected:
    // How far the connection of the current open is.
    enum class ESession { Closed, Connecting, Ready, Failed, Lost };

    // A port with control messages (the telnet variant) escapes its data (EncodeBlock), sends
    // its messages between the blocks, and reads the socket also without a data callback, to
    // see the peer's messages. A raw port does none of it, and pays nothing for it.
    struct CTraits {
        bool controlMessages = false;
    };
    CPortTcp(CDcb* pOwner, CTraits traits);

    CReaderEnd ReaderRun() override;
    // Closes the socket and forgets the session.
    bool CloseDevice() override;

    // On the owner's thread, in Open before the connect starts.
    virtual void PrepareSession() {}
    // On the worker once connected; true when data may flow at once. Otherwise the variant
    // calls MarkReady (or FailSession) from TakeData, within kNegotiationMs.
    virtual bool BeginSession() { return true; }
    // On the worker: takes the data bytes out of a received block in place; their count.
    virtual std::size_t TakeData(unsigned char* /*buffer*/, std::size_t count) { return count; }
    // On the worker after each TakeData, outside every lock of the port: deliver events here.
    virtual void AfterReceive() {}
    // Escapes count bytes into out (2 × count bytes); the length written.
    virtual std::size_t EncodeBlock(const unsigned char* data, std::size_t count,
                                    unsigned char* out);
    // The control bytes waiting to go out, and their removal; called with ControlMutex held.
    virtual std::span<const std::uint8_t> PendingControl() { return {}; }
    virtual void ConsumeControl(std::size_t) {}
    // The message of a negotiation that did not finish in time.
    virtual int NegotiationFailureId() const;
    // The store of data without a callback has filled up (true), or is half empty again
    // (false); outside every lock of the port.
    virtual void OnStoreFull(bool /*full*/) {}

    // Guards what the variant keeps for the control messages (its telnet engine).
    std::mutex& ControlMutex() { return m_controlMutex; }
    // Sends the pending control bytes now when no data block is on its way; the rest goes
    // with the next write or a later wake of the reader. Takes ControlMutex.
    void FlushControl();
    // Holds or releases the data the caller writes (the peer's flow control).
    void SetSendSuspended(bool suspended);
    void MarkReady();
    // Ends the session of the current open with the message. A session that Open no longer
    // waits for becomes a departure, which the reader reports as it ends; one ended by a
    // writer wakes the reader for it.
    void FailSession(int messageId, int error, ESession how = ESession::Failed);
    ESession Session() const;
    // Records why an operation of the open session failed; false.
    bool FailWith(int messageId, int error);
    // An operation that succeeded again: no earlier failure is its reason any more.
    void ClearFailure();
    static long long NowMs();

    std::atomic<std::uint32_t> m_commErrors{0};

private:
    bool ConnectSession();
    // How the reader ends for a failed or lost session: hung up when it was a departure, the
    // first time it is asked.
    CReaderEnd EndOfSession();
    ESession WaitForSession(int waitMs);
    bool Send(const unsigned char* data, int count, bool wait);
    // Waits while the connection is being made; false when it is not up by the deadline (-1:
    // none), failed, or the port closes.
    bool WaitUntilReady(long long deadlineMs);
    bool SendAll(const unsigned char* data, std::size_t length, long long deadlineMs);
    bool BeginBlock(long long deadlineMs);
    bool WaitSocket(bool forWrite, long long deadlineMs);
    bool Fail(int error);
    bool ReserveReaderBuffer(unsigned chunk);
    bool CanHold() const;
    void Hold(const unsigned char* data, std::size_t count);
    void DeliverHeld(unsigned chunk);
    std::size_t TakeHeld(unsigned char* buffer, std::size_t maximum);
    void LoseConnection(int error);

    const CTraits m_traits;
    std::atomic<int> m_connectTimeoutMs{kDefaultConnectTimeoutMs};
    std::atomic<int> m_openAnswerMs{kDefaultOpenAnswerMs};
    std::atomic<const CEvent*> m_pOpenAbort{nullptr};

    // The socket: moved in by the worker, closed by Close after the reader ended; transfers
    // hold it shared.
    mutable std::shared_mutex m_socketMutex;
    CTcpSocket m_socket;
    std::atomic<bool> m_bOpen{false};

    mutable std::mutex m_sessionMutex;
    std::condition_variable m_sessionChanged;
    // Changed under m_sessionMutex (its waiters use m_sessionChanged); read without it.
    std::atomic<ESession> m_session{ESession::Closed};
    CNetworkPortName m_target;
    bool m_bOpenWaiting = false;
    // The failed session was a departure that the reader has not reported yet.
    bool m_bDeparted = false;
    long long m_negotiationDeadlineMs = 0;
    std::atomic<int> m_messageId;
    std::atomic<int> m_lastError{0};

    // Writers one at a time; the control bytes go between their blocks.
    std::mutex m_writeMutex;
    std::mutex m_controlMutex;
    bool m_bBlockInFlight = false;
    std::condition_variable m_sendResumed;
    bool m_bSendSuspended = false;
    std::unique_ptr<unsigned char[]> m_pTxBuffer;

    mutable std::mutex m_timeoutsMutex;
    CCommTimeouts m_timeouts;

    std::unique_ptr<unsigned char[]> m_pReaderBuffer;
    unsigned m_readerCapacity = 0;

    mutable std::mutex m_holdMutex;
    std::unique_ptr<unsigned char[]> m_pHold;
    std::size_t m_holdStart = 0;
    std::size_t m_holdEnd = 0;
    bool m_bStoreFull = false;
};
