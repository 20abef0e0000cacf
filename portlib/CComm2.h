#pragma once
// The port for RS-232 devices (UARTs, USB-serial converters, virtual ports): opens the
// device for exclusive use, applies the line parameters, runs the reader loop that hands
// received bytes and line events to the callbacks, writes with a wait a close can end, and
// drives and reads the modem lines.

#include "platform/serial/CDcbRecord.h"
#include "portlib/CPort.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

class CSerialDevice;
enum class EModemLine;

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
    bool IsOpen() const override { return m_bOpen.load(); }

protected:
    std::uint32_t ReaderRun() override;
    // Lowers DTR, drops both queues and gives the line its settings from before the open.
    bool CloseDevice() override;

    // The parameters applied to the device.
    CDcbRecord m_dcb;
    // Line errors (kCe... bits) of the last error query.
    std::atomic<std::uint32_t> m_commErrors{0};

private:
    bool Fail(int error);
    bool FailFromDevice();
    bool SetLine(EModemLine line, bool on);
    int ReadLocked(unsigned char* buffer, int count, const CCommTimeouts& timeouts);
    int ReadAvailableLocked(unsigned char* buffer, int maximum, bool byReader);
    int ReaderReadAvailable(unsigned chunk);
    // Waits for the device (readable or writable) or the abort event; false on abort,
    // time-out or failure, with the reason recorded.
    bool WaitDevice(bool forWrite, int timeoutMs);
    bool WaitForDsr(long long deadlineMs);
    bool WriteBytes(const unsigned char* data, int count, bool wait);
    bool ReserveReaderBuffer(unsigned chunk);
    std::uint32_t WaitMaskFor(std::uint32_t userMask) const;
    // The shared device lock, held only while the port is open (test it before use): the
    // reader's device queries take it like every transfer, as an open may replace the device.
    std::shared_lock<std::shared_mutex> LockOpenDevice() const;
    // The driver's input count for the reader; 0 when the port is closed or the query failed.
    int ReaderInQueueCount();
    // A copy for one transfer: time-outs set meanwhile apply to the next one.
    CCommTimeouts Timeouts() const;

    std::unique_ptr<CSerialDevice> m_pDevice;
    // Transfers share the device; opening and closing it take it alone, so a close waits
    // for transfers that its abort event has ended.
    mutable std::shared_mutex m_deviceMutex;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bDsrFlow{false};
    std::atomic<int> m_lastError{0};
    // The time-outs have a lock of their own, so setting them never waits for a transfer.
    mutable std::mutex m_timeoutsMutex;
    CCommTimeouts m_timeouts;
    std::unique_ptr<unsigned char[]> m_pReaderBuffer;
    unsigned m_readerCapacity = 0;
};
