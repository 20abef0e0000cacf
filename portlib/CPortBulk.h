#pragma once
// The port for USB bulk devices: pipe 0 brings the device's bytes and is read by the USB reader
// loop, pipe 1 takes the caller's bytes. No line parameters, no modem lines.

#include "platform/usb/CBulkDevice.h"
#include "portlib/CPortUsbBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

class CPortBulk : public CPortUsbBase {
public:
    static constexpr int kWriteTimeoutMs = 5000;

    explicit CPortBulk(CDcb* pOwner);
    ~CPortBulk() override;

    // False also for a half-open port (pipe 0 open, pipe 1 not): it is read until Close.
    bool Open(const std::string& deviceName, CPortDataCallback* pDataCallback, unsigned readChunk,
              CPortEventCallback* pEventCallback, std::uint32_t eventMask) override;
    bool WriteByte(int byte) override;
    // True when all bytes went out within the write time limit; a write that the limit or a
    // close ends is cancelled before the pipe takes the next one.
    bool Write(const unsigned char* data, int count) override;
    bool IsOpen() const override { return m_bReadPipeOpen.load(); }

    // Opens pipe 0 and starts the reader, then pipe 1; true when both are open. On an open
    // port pipe 1 is not tried again.
    virtual bool OpenDevice(const std::string& path);

protected:
    // Drops the device with both pipes; a reader waiting in the ring wakes.
    bool CloseDevice() override;
    void DeliverInput(const unsigned char* data, unsigned count) override;
    CIoResult ReadTransfer(std::size_t capacity, int timeoutMs,
                           const unsigned char*& data) override;

    int m_writeTimeoutMs = kWriteTimeoutMs;

private:
    CIoResult FinishRead(const unsigned char*& data);

    // Transfers share the device; opening and closing take it alone.
    mutable std::shared_mutex m_deviceMutex;
    std::unique_ptr<CBulkDevice> m_pDevice;
    std::atomic<bool> m_bReadPipeOpen{false};
    std::atomic<bool> m_bWritePipeOpen{false};
    // Pipe 1 has one transfer record: writers take turns.
    std::mutex m_writeMutex;
    // The reader's transfer in flight across a wait that timed out; worker thread only.
    bool m_bReadPending = false;
};
