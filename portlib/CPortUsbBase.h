#pragma once
// The common base of the USB ports: a reader loop that takes one transfer after another from
// the device and hands each to the device class, and a receive ring for callers that poll
// instead of setting a data callback.

#include "platform/serial/CCommTimeouts.h"
#include "platform/sys/CIoResult.h"
#include "portlib/CPort.h"
#include "portlib/CRxRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CPortUsbBase : public CPort {
public:
    static constexpr int kDefaultRingBytes = 10240;

    explicit CPortUsbBase(CDcb* pOwner);
    ~CPortUsbBase() override;

    // Gives the receive ring inQueueSize bytes (what it held is dropped); refused while reading.
    bool SetQueueSizes(unsigned inQueueSize, unsigned outQueueSize) override;
    int Read(unsigned char* buffer, int count) override;
    int ReadAvailable(unsigned char* buffer, int maximum) override;
    int GetByte() override;
    bool ReadByte(int* pByte) override;
    bool PurgeRx() override;
    bool SetTimeouts(const CCommTimeouts* pTimeouts) override;
    // Every failure of a USB port is told as "could not be opened".
    int GetErrorMessageId() const override;

    // Whether the last transfers overran the ring (whole transfers were dropped).
    bool HasRingOverflowed() const { return m_pRing->HasOverflowed(); }

protected:
    CReaderEnd ReaderRun() override;

    virtual bool OnTimeoutsChanged();
    // What one transfer from the device means is the device class's business.
    virtual void DeliverInput(const unsigned char* data, unsigned count) = 0;
    virtual void ReportReadError(std::uint32_t errorCode);
    virtual bool OnIntervalTimer();

    // Takes the next transfer of at most capacity bytes into a buffer of the device class's own,
    // waiting up to timeoutMs (negative: no limit) and ending early on the stop request; Done
    // points data at its bytes, valid until the next ReadTransfer. Stopped also when the device
    // was closed. Runs on the worker thread only.
    virtual CIoResult ReadTransfer(std::size_t capacity, int timeoutMs,
                                   const unsigned char*& data) = 0;

    // Without a data callback the bytes wait in the ring for the caller.
    void DeliverOrKeep(const unsigned char* data, unsigned count);

    CCommTimeouts m_usbTimeouts;
    std::atomic<std::uint32_t> m_intervalTimer{kMaxDword};
    // The ring lives as long as the port (a resize keeps the object), so callers that wait in
    // it and the reader need no lock around the pointer.
    const std::unique_ptr<CRxRing> m_pRing;
};
