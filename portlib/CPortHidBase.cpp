// CPortHidBase on a CHidDevice from CHidOpener.
#include "portlib/CPortHidBase.h"

#include "platform/hid/CHidOpener.h"

#include <algorithm>
#include <cstring>

// Moves whole reports to and from a HID device, framed by the CHidReportFormat given here.
// OpenDevice sizes both report buffers from the device's capabilities, then starts the reader,
// which takes its input through ReadTransfer. Output with a header runs from Write or WriteByte
// through SendFormatted and SendReport, which builds the report in a shared buffer, to
// WriteReport. Transfers hold the device lock shared while opening and closing take it alone, so
// the device stays in place while a transfer runs.
CPortHidBase::CPortHidBase(CDcb* pOwner, const CHidReportFormat& format)
    : CPortUsbBase(pOwner), m_format(format)
{
    m_requestedChunk = m_readChunk.load();
}

CPortHidBase::~CPortHidBase()
{
    Close();
}

bool CPortHidBase::Open(const std::string& deviceName, CPortDataCallback* pDataCallback, unsigned,
                        CPortEventCallback* pEventCallback, std::uint32_t eventMask)
{
    if (!OpenDevice(deviceName))
        return false;
    return StartReading(pDataCallback, m_readChunk, pEventCallback, eventMask);
}

bool CPortHidBase::OpenDevice(const std::string& path)
{
    if (m_bOpen)
        return true;
    int error = 0;
    std::unique_ptr<CHidDevice> device = CHidOpener::Open(path, EHidAccess::ReadWrite, error);
    if (!device)
        return false;
    CHidCaps caps;
    // Without its report lengths the device cannot be read or written.
    if (!device->GetCaps(caps).Ok())
        return false;
    device->SetInputBufferCount(device->GetInputBufferCount() + m_extraInputBuffers);
    // The two locks are never held together here: SendReport takes them the other way round.
    {
        std::lock_guard outLock(m_outReportMutex);
        m_pOutReport.assign(static_cast<std::size_t>(caps.outputReportByteLength) + 1, 0);
    }
    {
        std::unique_lock lock(m_deviceMutex);
        // At least one byte even for an input length of 0, which also keeps the chunk size taken
        // from it above zero.
        m_inReport.assign(std::max<std::size_t>(caps.inputReportByteLength, 1), 0);
        m_caps = std::move(caps);
        m_pDevice = std::move(device);
        m_bOpen = true;
    }
    m_readChunk = static_cast<unsigned>(m_inReport.size());
    m_requestedChunk = m_readChunk.load();
    m_hAbort.Reset();
    // Takes back the Interrupt of an earlier CloseDevice, and does so before StartReader so that
    // the new reader meets a ring in service.
    m_pRing->Resume();
    StartReader();
    return true;
}

bool CPortHidBase::StartReading(CPortDataCallback* pDataCallback, unsigned readChunk,
                                CPortEventCallback* pEventCallback, std::uint32_t eventMask)
{
    m_requestedChunk = readChunk;
    return CPortUsbBase::StartReading(pDataCallback, m_caps.inputReportByteLength, pEventCallback,
                                      eventMask);
}

bool CPortHidBase::CloseDevice()
{
    if (!m_bOpen)
        return true;
    {
        // Taken alone, this lock waits until every transfer has let go of the device, so a read or
        // write under way holds up the close until it ends.
        std::unique_lock lock(m_deviceMutex);
        m_pDevice.reset();
        m_bOpen = false;
    }
    {
        std::lock_guard outLock(m_outReportMutex);
        // Swapped rather than cleared to give the memory back; the size of 0 it leaves makes
        // SendReport refuse on a closed port.
        std::vector<unsigned char>().swap(m_pOutReport);
    }
    m_pRing->Interrupt();
    return true;
}

CIoResult CPortHidBase::ReadTransfer(std::size_t, int timeoutMs, const unsigned char*& data)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice)
        return {EIoOutcome::Stopped};
    data = m_inReport.data();
    return m_pDevice->ReadInputReport(m_inReport, m_hStopRequest, timeoutMs);
}

bool CPortHidBase::WriteReport(const unsigned char* data, int count)
{
    if (!data || count <= 0)
        return false;
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice)
        return false;
    const CIoResult result = m_pDevice->WriteOutputReport(
        std::span(data, static_cast<std::size_t>(count)), m_hAbort, kWriteTimeoutMs);
    return result.Ok() && result.length == static_cast<std::size_t>(count);
}

bool CPortHidBase::SendReport(const unsigned char* payload, int payloadLength,
                              const unsigned char* header, int headerLength)
{
    const int reportLength = OutputReportLength();
    if (payloadLength < 0 || headerLength < 0 || headerLength + payloadLength > reportLength)
        return false;
    // Held until the report is out, since WriteReport still reads the shared buffer; the device
    // lock is taken inside this one.
    std::lock_guard outLock(m_outReportMutex);
    if (m_pOutReport.size() < static_cast<std::size_t>(reportLength) || reportLength == 0)
        return false;
    unsigned char* report = m_pOutReport.data();
    // Clears what a longer earlier report left behind the new payload.
    std::fill(report, report + reportLength, 0);
    if (headerLength > 0)
        std::memcpy(report, header, static_cast<std::size_t>(headerLength));
    if (payloadLength > 0)
        std::memcpy(report + headerLength, payload, static_cast<std::size_t>(payloadLength));
    return WriteReport(report, reportLength);
}

bool CPortHidBase::SendFormatted(const unsigned char* payload, int length)
{
    unsigned char header[kMaxHeaderLength] = {};
    if (m_format.headerLength > kMaxHeaderLength)
        return false;
    m_format.makeHeader(header, length);
    return SendReport(payload, length, header, m_format.headerLength);
}

bool CPortHidBase::WriteByte(int byte)
{
    if (!m_format.makeHeader)
        return false;
    const unsigned char payload = static_cast<unsigned char>(byte);
    return SendFormatted(&payload, 1);
}

bool CPortHidBase::Write(const unsigned char* data, int count)
{
    if (!m_format.makeHeader)
        return WriteReport(data, count);
    if (count <= 0)
        return count == 0;
    // With 64-byte reports, a reserve of 4 and a limit of 255, min(60, 255) gives pieces of 60:
    // 130 bytes go out as 60, 60 and 10.
    const int pieceLength =
        std::min(OutputReportLength() - m_format.pieceReserve, m_format.maxPayload);
    if (!data || pieceLength <= 0 || !IsOpen())
        return false;
    for (int sent = 0; sent < count;) {
        const int piece = std::min(pieceLength, count - sent);
        SendFormatted(data + sent, piece);
        sent += piece;
    }
    return true;
}

void CPortHidBase::DeliverLengthPrefixed(const unsigned char* data, unsigned count,
                                         unsigned lengthOffset, unsigned payloadOffset)
{
    // Past this test the length byte is readable too, as long as it lies before the payload. With
    // offsets 2 and 3 and a 64-byte report, a length byte of 10 delivers 10 bytes, one of 200 only
    // the 61 that are there.
    if (count <= payloadOffset)
        return;
    DeliverOrKeep(data + payloadOffset,
                  std::min<unsigned>(data[lengthOffset], count - payloadOffset));
}

CIoResult CPortHidBase::SetFeature(std::span<const std::uint8_t> report)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice)
        return {};
    return m_pDevice->SetFeature(report);
}

// ReadTransfer gives up its shared lock on return, so DeliverInput may call this on the reader
// thread without locking twice.
CIoResult CPortHidBase::GetFeature(std::span<std::uint8_t> buffer)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice)
        return {};
    return m_pDevice->GetFeature(buffer);
}

bool CPortHidBase::GetAttributes(CHidAttributes& attributes)
{
    std::shared_lock lock(m_deviceMutex);
    return m_pDevice && m_pDevice->GetAttributes(attributes).Ok();
}
