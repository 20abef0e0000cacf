#pragma once
// The port every terminal talks through, and the reader protocol all ports share: the
// reader loop runs on the manager's worker thread (CThreadMan), is started, restarted with
// new callbacks and stopped through events, and hands data and line events to callbacks.
// A plain CPort is the stand-by port of a manager without a usable device: everything fails
// harmlessly.

#include "platform/serial/CCommTimeouts.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"
#include "portlib/CPortFunctor2.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class CDcb;
class CPortHangUpListener;
class CThreadMan;

// How a reader loop ended: its result (0 for a stop, else the error code) and whether the
// device hung up (read() == 0, EIO, POLLHUP, ENODEV), which takes the port off line.
struct CReaderEnd {
    std::uint32_t code = 0;
    bool hungUp = false;

    static CReaderEnd Stopped() { return {}; }
    static CReaderEnd Failed(std::uint32_t code) { return {code, false}; }
    static CReaderEnd HungUp(std::uint32_t code) { return {code, true}; }
};

class CPort {
public:
    // The owner is the manager's parameters; never null. Marks them adjustable.
    explicit CPort(CDcb* pOwner);
    virtual ~CPort();

    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    virtual bool Open(const std::string& deviceName, CPortDataCallback* pDataCallback,
                      unsigned readChunk, CPortEventCallback* pEventCallback,
                      std::uint32_t eventMask);
    // Pushes the owner's parameters to the device.
    virtual bool ApplySettings();
    // Ends the caller-side transfers and the reader, then closes the device (CloseDevice).
    // Off the worker it waits, also on a closed port, for a loop that a callback's own close
    // left running. False on the stand-by port, which has no device.
    bool Close();
    virtual bool SetQueueSizes(unsigned inQueueSize, unsigned outQueueSize);
    // Up to count bytes, waiting as the time-outs say.
    virtual int Read(unsigned char* buffer, int count);
    // What has arrived already, without waiting.
    virtual int ReadAvailable(unsigned char* buffer, int maximum);
    // One byte (0-255), -1 when none came.
    virtual int GetByte();
    virtual bool ReadByte(int* pByte);
    virtual bool WriteByte(int byte);
    virtual bool Write(const unsigned char* data, int count);
    // Hands the bytes to the driver without waiting for them to go out.
    virtual bool WriteNoWait(const unsigned char* data, int count);
    virtual int GetOutQueueCount();
    virtual void WaitTxEmpty();
    virtual bool PurgeRx();
    virtual bool SetTimeouts(const CCommTimeouts* pTimeouts);
    // The string-table id of the message that explains the last failure.
    virtual int GetErrorMessageId() const;
    virtual int GetBaudValue(const std::string& portName) const;
    virtual bool IsDsrOn() const;
    virtual bool IsCtsOn() const;
    virtual bool IsRingOn() const;
    virtual bool GetModemStatus(std::uint32_t* pStatus);
    virtual bool SetRts();
    virtual bool ClearRts();
    virtual bool SetDtr();
    virtual bool ClearDtr();
    // The transmit line held in the break state or let go; only where CanSendBreak.
    virtual bool SetBreak(bool on);
    // The port has a line that can carry a break (serial, RFC 2217), not HID, bulk or raw TCP.
    virtual bool CanSendBreak() const;
    // Stores callbacks, chunk and mask; a running reader takes them over (restart). Refused
    // (false) while the port is closing.
    virtual bool StartReading(CPortDataCallback* pDataCallback, unsigned readChunk,
                              CPortEventCallback* pEventCallback, std::uint32_t eventMask);
    virtual bool IsSerial() const;
    virtual bool IsOpen() const;
    // The open device's descriptor for a program that takes the port over while the reader
    // is stopped (its standard input and output); -1 when the port cannot be passed directly.
    virtual int GetHandOverFd() const;

    void SetThreadMan(CThreadMan* pThreadMan);
    // Told when the reader ends because the device hung up; null: nobody.
    void SetHangUpListener(CPortHangUpListener* pListener) { m_pHangUpListener = pListener; }
    CThreadMan* GetThreadMan() const { return m_pThreadMan; }

    // Wakes the worker to run the reader loop; true also when it runs already, false while
    // the port is closing.
    bool StartReader();
    // Clears the callbacks, ends the loop and waits for it: with pumpMessages until it has
    // ended, dispatching the caller's messages meanwhile; otherwise at most 1000 ms. Off the
    // worker it also waits for a loop that a stop on the worker (a callback that closed the
    // port) left running.
    bool StopReader(bool pumpMessages);
    bool IsReading() const { return m_bReading.load(); }
    // The loop runs on the worker now; it may have ended by itself (device gone, failure)
    // while the port still counts as reading.
    bool IsLoopRunning();
    // What the worker runs for this port: ReaderBegin, ReaderRun, ReaderEnd; the loop's
    // result. A hang-up is told to the listener here, once, as the loop ends.
    std::uint32_t ReaderThreadBody();

protected:
    // Indexes of WaitReader's outcome.
    static constexpr std::size_t kReaderStop = 0;
    static constexpr std::size_t kReaderDevice = 1;
    static constexpr std::size_t kReaderRestart = 2;
    static constexpr std::size_t kReaderLineChange = 3;
    // The reader failed in a way the platform has no code for.
    static constexpr std::uint32_t kInternalError = 1359;

    // Held by Close across the reader's stop: StartReading and StartReader refuse meanwhile, so
    // that a handler the stop's message pumping runs, or another thread, cannot start the
    // reader again under the close.
    class CCloseScope {
    public:
        explicit CCloseScope(CPort& port);
        ~CCloseScope();
        CCloseScope(const CCloseScope&) = delete;
        CCloseScope& operator=(const CCloseScope&) = delete;

    private:
        CPort& m_port;
    };

    // The reader loop.
    virtual CReaderEnd ReaderRun();
    // Close's last step, once the reader has ended: closes the device, if one is open, and
    // resets what belongs to it. Runs under the close scope; true unless the port has no
    // device at all.
    virtual bool CloseDevice();

    // The reader's wait on {stop request, device, restart, line change}, lowest ready index
    // first. A deviceFd of -1 leaves the device out, a null pLineChange the event that tells of
    // a modem-line change; a negative timeoutMs waits without limit.
    CWaitResult WaitReader(int deviceFd, int timeoutMs, const CEvent* pLineChange = nullptr) const;
    // Asked once per block, so it is a flag beside the event rather than a poll of it.
    bool IsStopRequested() const { return m_bStopRequested.load(std::memory_order_acquire); }
    // Delivers to the callback in force now; the pointers are read afresh for every call.
    bool HasDataCallback() const { return m_pDataCallback.load() != nullptr; }
    bool HasEventCallback() const { return m_pEventCallback.load() != nullptr; }
    void DeliverData(const unsigned char* data, unsigned count);
    void DeliverEvent(std::uint32_t eventWord, std::uint32_t errorCode);

    CDcb* const m_pOwner;
    std::atomic<CPortEventCallback*> m_pEventCallback{nullptr};
    std::atomic<CPortDataCallback*> m_pDataCallback{nullptr};
    std::atomic<std::uint32_t> m_modemStatus{0};
    unsigned m_inQueueSize = 0;
    unsigned m_outQueueSize = 0;
    // Ends the caller-side transfers of the port, so that a close from another thread ends them.
    CEvent m_hAbort;
    CEvent m_hStopRequest;
    CEvent m_hRestart;
    std::atomic<unsigned> m_readChunk{256};
    std::atomic<std::uint32_t> m_eventMask{0};

private:
    bool StartReaderLocked();
    // Tells the listener, which takes the port off line.
    void ReportHangUp();
    void ReaderBegin();
    void ReaderEnd();
    void WaitStopped(bool pumpMessages);

    CThreadMan* m_pThreadMan = nullptr;
    std::atomic<CPortHangUpListener*> m_pHangUpListener{nullptr};
    std::atomic<bool> m_bReading{false};
    std::atomic<bool> m_bStopRequested{false};
    // The loop's running and stopped marks, the closes in progress, and the start and stop
    // transitions. A mutex, not an event: the port may be destroyed as soon as a stopping
    // thread sees "stopped", so the reader's last touch of the port must be one the waiter
    // synchronises with.
    std::mutex m_readerStateMutex;
    std::condition_variable m_readerStateChanged;
    bool m_bRunning = false;
    // False from a start until the loop it asked for has ended.
    bool m_bStopped = true;
    int m_closeCount = 0;
};
