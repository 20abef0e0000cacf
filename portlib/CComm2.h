#pragma once
// The port for RS-232 devices (UARTs, USB-serial converters, virtual ports): opens the
// device for exclusive use, applies the line parameters, runs the reader loop that hands
// received bytes and line events to the callbacks, writes with a wait a close can end, and
// drives and reads the modem lines.

#include "platform/serial/CDcbRecord.h"
#include "platform/serial/CModemLineWatch.h"
#include "portlib/CAnnouncedBytes.h"
#include "portlib/CPort.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

class CSerialDevice;
enum class EModemLine;
enum class ELineSample;

class CComm2 : public CPort {
public:
    explicit CComm2(CDcb* pOwner);
    ~CComm2() override;

    // Opens and configures the device and starts the reader; reopening an open port is allowed.
    bool OpenComm(const std::string& path, const CDcbRecord& dcb);

    bool ApplySettings() override;
    int Read(unsigned char* buffer, int count) override;
    // Returns 0 on the call whose error query finds line errors; the next call takes the bytes.
    int ReadAvailable(unsigned char* buffer, int maximum) override;
    int GetByte() override;
    bool ReadByte(int* pByte) override;
    bool WriteByte(int byte) override;
    bool Write(const unsigned char* data, int count) override;
    // True only when the driver took all bytes at once.
    bool WriteNoWait(const unsigned char* data, int count) override;
    int GetOutQueueCount() override;
    // Waits until the output queue is empty, or has not moved for 5000 ms, or the port closes.
    void WaitTxEmpty() override;
    bool PurgeRx() override;
    bool SetTimeouts(const CCommTimeouts* pTimeouts) override;
    int GetErrorMessageId() const override;
    bool GetModemStatus(std::uint32_t* pStatus) override;
    bool SetRts() override;
    bool ClearRts() override;
    bool SetDtr() override;
    bool ClearDtr() override;
    bool SetBreak(bool on) override;
    bool CanSendBreak() const override { return true; }
    bool IsOpen() const override { return m_bOpen.load(); }
    int GetHandOverFd() const override;

protected:
    CReaderEnd ReaderRun() override;
    // Lowers DTR, drops both queues and gives the line its settings from before the open.
    bool CloseDevice() override;

    // The parameters applied to the device.
    CDcbRecord m_dcb;
    // Line errors (kCe... bits) of the last error query.
    std::atomic<std::uint32_t> m_commErrors{0};

private:
    // What one reader loop works with, on the worker thread.
    struct CReaderSession {
        // The caller's event mask, and the events the loop waits for (the caller's and those
        // that keep the modem status and line errors current).
        std::uint32_t userMask = 0;
        std::uint32_t waitMask = 0;
        unsigned chunk = 1;
        int fd = -1;
        // The device has modem lines or line counters to sample.
        bool sampling = false;
        // The last burst found line errors: their events are due now.
        bool errorsRead = false;
        long long nextSampleMs = 0;
        // Error events since the last pause.
        int errorEvents = 0;
        CAnnouncedBytes announced;
    };

    bool Fail(int error);
    bool FailFromDevice();
    bool SetLine(EModemLine line, bool on);
    int ReadLocked(unsigned char* buffer, int count, const CCommTimeouts& timeouts);
    // errorsFound (may be null) tells a 0 that stands for line errors from an empty queue.
    int ReadAvailableLocked(unsigned char* buffer, int maximum, bool byReader,
                            bool* pErrorsFound = nullptr);
    int ReaderReadAvailable(unsigned chunk, bool* pErrorsFound = nullptr);
    // Waits for the device (readable or writable) or the abort event; false on abort,
    // time-out or failure, with the reason recorded.
    bool WaitDevice(bool forWrite, int timeoutMs);
    bool WaitForDsr(long long deadlineMs);
    bool WriteBytes(const unsigned char* data, int count, bool wait);
    bool ReserveReaderBuffer(unsigned chunk);
    std::uint32_t WaitMaskFor(std::uint32_t userMask) const;
    // The reader's steps. The masks, the chunk and its buffer from what StartReading stored;
    // false (and the event callback told) when the buffer cannot be had.
    bool TakeReaderSettings(CReaderSession& session);
    // Takes over new callbacks, mask and chunk.
    bool RestartReader(CReaderSession& session);
    // The loop itself, once the session is set up.
    CReaderEnd RunReaderLoop(CReaderSession& session);
    // The time the next wait may take: until the next tick, or no limit without one.
    int ReaderWaitMs(const CReaderSession& session) const;
    // The time from one tick to the next: long while the kernel watches the modem lines and
    // nothing announced waits to be read.
    int TickMs(const CReaderSession& session) const;
    // On a tick, on the watch's news, or after errors read with data: the line events of one
    // line-state sample and of the announced bytes.
    std::uint32_t SampleWhenDue(CReaderSession& session, ELineNews news);
    // One sample of the device's line state: refreshes the modem status and the line errors,
    // returns the events within mask.
    std::uint32_t SampleLineState(std::uint32_t mask, ELineSample what);
    // Reads and delivers until a block comes back short; false when a stop was asked for.
    bool ReadBurst(CReaderSession& session);
    // Delivers the caller's events, holds what EV_RXCHAR announced and paces error storms.
    void HandleEvents(CReaderSession& session, std::uint32_t events);
    // The device reported a hang-up: true once nothing is left for the reader to read.
    bool IsHungUp(const CReaderSession& session);
    // The shared device lock, held only while the port is open (test it before use): the
    // reader's device queries take it like every transfer, as an open may replace the device.
    std::shared_lock<std::shared_mutex> LockOpenDevice() const;
    // The driver's input count for the reader; 0 when the port is closed or the query failed.
    int ReaderInQueueCount();
    // A copy for one transfer: time-outs set meanwhile apply to the next one.
    CCommTimeouts Timeouts() const;

    std::unique_ptr<CSerialDevice> m_pDevice;
    // Waits in the kernel for modem-line changes while the reader runs, where the driver can.
    CModemLineWatch m_modemWatch;
    // Transfers share the device; opening and closing it take it alone, so a close waits
    // for transfers that its abort event has ended.
    mutable std::shared_mutex m_deviceMutex;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bDsrFlow{false};
    // A break left on is let go before the device closes: the line must not stay held.
    std::atomic<bool> m_bBreakOn{false};
    std::atomic<int> m_lastError{0};
    // The time-outs have a lock of their own, so setting them never waits for a transfer.
    mutable std::mutex m_timeoutsMutex;
    CCommTimeouts m_timeouts;
    std::unique_ptr<unsigned char[]> m_pReaderBuffer;
    unsigned m_readerCapacity = 0;
};
