#pragma once
// What every HID port needs: opening the device for I/O, its report lengths, the reader that
// takes whole input reports, and output reports built from a class header and a payload.

#include "platform/hid/CHidCaps.h"
#include "platform/hid/CHidDevice.h"
#include "portlib/CPortUsbBase.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

// The output report layout of a device class: a header written for the payload length, how
// many bytes of the report a piece of a longer write leaves unused, and the longest payload the
// header's length byte can tell. Without a header the caller's bytes go out as one report of
// their own length, and single bytes cannot be written.
struct CHidReportFormat {
    int headerLength = 0;
    int pieceReserve = 0;
    void (*makeHeader)(unsigned char* header, int payloadLength) = nullptr;
    int maxPayload = 255;
};

class CPortHidBase : public CPortUsbBase {
public:
    static constexpr int kWriteTimeoutMs = 5000;
    static constexpr int kExtraInputBuffers = 1000;
    static constexpr int kMaxHeaderLength = 8;

    CPortHidBase(CDcb* pOwner, const CHidReportFormat& format);
    // Derived classes close in their own destructor: the reader calls their DeliverInput.
    ~CPortHidBase() override;

    // The chunk argument gives way to one input report; see StartReading.
    bool Open(const std::string& deviceName, CPortDataCallback* pDataCallback, unsigned readChunk,
              CPortEventCallback* pEventCallback, std::uint32_t eventMask) override;
    // The reader always reads whole input reports; readChunk only bounds the pieces in which a
    // device class hands larger data to the callback.
    bool StartReading(CPortDataCallback* pDataCallback, unsigned readChunk,
                      CPortEventCallback* pEventCallback, std::uint32_t eventMask) override;
    bool IsOpen() const override { return m_bOpen.load(); }
    // One byte as the payload of one report.
    bool WriteByte(int byte) override;
    // With a header: pieces of at most the output report length - pieceReserve bytes and at
    // most maxPayload, one report each, in order. A failed piece does not hold up the ones
    // after it; false only when the reports have no room for a piece at all or the port is
    // closed. Without one: the bytes as one report.
    bool Write(const unsigned char* data, int count) override;

    // Opens the device, reads its report lengths and starts the reader; on an open port only
    // tells whether it is open.
    virtual bool OpenDevice(const std::string& path);

    const CHidCaps& Caps() const { return m_caps; }

protected:
    // Drops the device and its output report; a reader waiting in the ring wakes.
    bool CloseDevice() override;
    // One whole input report, whatever the capacity: the report length sized the buffer.
    CIoResult ReadTransfer(std::size_t capacity, int timeoutMs,
                           const unsigned char*& data) override;

    // One report of count bytes, written whole; true when all went out.
    bool WriteReport(const unsigned char* data, int count);
    // header, then payload, then zeros up to the output report length, as one report; false
    // without writing when they do not fit.
    bool SendReport(const unsigned char* payload, int payloadLength, const unsigned char* header,
                    int headerLength);
    // The payload of an input report whose length byte is at lengthOffset, limited to the
    // bytes the report holds after payloadOffset.
    void DeliverLengthPrefixed(const unsigned char* data, unsigned count, unsigned lengthOffset,
                               unsigned payloadOffset);
    int OutputReportLength() const { return m_caps.outputReportByteLength; }
    CIoResult SetFeature(std::span<const std::uint8_t> report);
    CIoResult GetFeature(std::span<std::uint8_t> buffer);
    bool GetAttributes(CHidAttributes& attributes);

    CHidCaps m_caps;
    std::atomic<unsigned> m_requestedChunk{256};
    int m_extraInputBuffers = kExtraInputBuffers;

private:
    // One report with the payload after its header.
    bool SendFormatted(const unsigned char* payload, int length);

    const CHidReportFormat m_format;
    // Transfers share the device; opening and closing take it alone.
    mutable std::shared_mutex m_deviceMutex;
    std::unique_ptr<CHidDevice> m_pDevice;
    std::atomic<bool> m_bOpen{false};
    // The output report under construction; writes from the caller and from a callback on the
    // worker take turns.
    std::mutex m_outReportMutex;
    std::vector<unsigned char> m_pOutReport;
    // The reader's input report, one input report length long; sized under the device lock.
    std::vector<unsigned char> m_inReport;
};
