// CPortBulk on a CBulkDevice from CBulkDeviceOpener.
#include "portlib/CPortBulk.h"

#include "platform/sys/Wait.h"
#include "platform/usb/CBulkDeviceOpener.h"

#include <cerrno>

CPortBulk::CPortBulk(CDcb* pOwner) : CPortUsbBase(pOwner) {}

CPortBulk::~CPortBulk()
{
    // Closes here because a base destructor's call to the virtual CloseDevice would no longer
    // reach this class.
    Close();
}

bool CPortBulk::Open(const std::string& deviceName, CPortDataCallback* pDataCallback,
                     unsigned readChunk, CPortEventCallback* pEventCallback,
                     std::uint32_t eventMask)
{
    // The reader that OpenDevice starts keeps the chunk it begins with.
    m_readChunk = readChunk;
    // A half-open port also leaves here: OpenDevice has asked for its reader, but the callbacks
    // given to this call are not stored.
    if (!OpenDevice(deviceName))
        return false;
    return StartReading(pDataCallback, readChunk, pEventCallback, eventMask);
}

bool CPortBulk::OpenDevice(const std::string& path)
{
    if (!m_bReadPipeOpen) {
        int error = 0;
        std::unique_ptr<CBulkDevice> device = CBulkDeviceOpener::Open(path, error);
        if (!device)
            return false;
        const bool writable = device->OpenWritePipe().Ok();
        {
            std::unique_lock lock(m_deviceMutex);
            m_pDevice = std::move(device);
            m_bReadPending = false;
            m_bReadPipeOpen = true;
            m_bWritePipeOpen = writable;
        }
        // Close leaves the abort event set and CloseDevice leaves the ring interrupted. Both are
        // undone before the reader starts; with the event still set, a Write that has to wait
        // would be cancelled at once.
        m_hAbort.Reset();
        m_pRing->Resume();
        StartReader();
    }
    return m_bReadPipeOpen && m_bWritePipeOpen;
}

bool CPortBulk::CloseDevice()
{
    if (!m_bReadPipeOpen)
        return true;
    {
        // Waits for transfers that hold the lock shared. Close has set the abort event by now, so
        // a waiting Write gives up early instead of using up its time limit.
        std::unique_lock lock(m_deviceMutex);
        m_pDevice.reset();
        m_bReadPipeOpen = false;
        m_bWritePipeOpen = false;
    }
    m_pRing->Interrupt();
    return true;
}

bool CPortBulk::WriteByte(int byte)
{
    const unsigned char data = static_cast<unsigned char>(byte);
    return Write(&data, 1);
}

bool CPortBulk::Write(const unsigned char* data, int count)
{
    if (!data || count <= 0)
        return false;
    // Held shared for the whole transfer, so the device cannot go away under it, while the reader
    // may use the device at the same time.
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice || !m_bWritePipeOpen)
        return false;
    std::lock_guard writeLock(m_writeMutex);
    CIoResult result = m_pDevice->StartWrite(data, static_cast<std::size_t>(count));
    if (result.outcome == EIoOutcome::Pending) {
        const CWaitItem items[] = {CWaitItem::Of(m_hAbort), CWaitItem::Of(m_pDevice->WriteEvent())};
        const CWaitResult waited = WaitForAny(items, m_writeTimeoutMs);
        if (waited.outcome != EWaitOutcome::Ready || waited.index == 0) {
            // The device may still hold the transfer: take it back before the record is reused.
            m_pDevice->CancelWrite();
            return false;
        }
        result = m_pDevice->FinishWrite();
    }
    // A short transfer counts as a failure: 60 bytes gone out of 64 gives false.
    return result.Ok() && result.length == static_cast<std::size_t>(count);
}

void CPortBulk::DeliverInput(const unsigned char* data, unsigned count)
{
    DeliverOrKeep(data, count);
}

CIoResult CPortBulk::FinishRead(const unsigned char*& data)
{
    // Cleared whatever the result, so that the next ReadTransfer starts a new read.
    m_bReadPending = false;
    const CIoResult result = m_pDevice->FinishRead();
    // The event is set only once the transfer ended.
    if (result.outcome == EIoOutcome::Pending)
        return {EIoOutcome::Failed, 0, EIO};
    data = m_pDevice->ReadData();
    return result;
}

// The device's own read buffer serves: its data stay valid until the next read starts, which
// is after the delivery.
CIoResult CPortBulk::ReadTransfer(std::size_t capacity, int timeoutMs, const unsigned char*& data)
{
    std::shared_lock lock(m_deviceMutex);
    if (!m_pDevice)
        return {EIoOutcome::Stopped};
    // A read left in flight by an earlier time-out is waited for again instead of starting a
    // second one; capacity matters only for a new read.
    if (!m_bReadPending) {
        const CIoResult started = m_pDevice->StartRead(capacity);
        if (started.outcome != EIoOutcome::Pending) {
            data = m_pDevice->ReadData();
            return started;
        }
        m_bReadPending = true;
    }
    const CWaitItem items[] = {CWaitItem::Of(m_hStopRequest),
                               CWaitItem::Of(m_pDevice->ReadEvent())};
    const CWaitResult waited = WaitForAny(items, timeoutMs);
    // The transfer stays in flight and m_bReadPending stays set, so the next call picks it up.
    if (waited.outcome == EWaitOutcome::Timeout)
        return {EIoOutcome::Timeout};
    if (waited.outcome == EWaitOutcome::Ready && waited.index == 1)
        return FinishRead(data);
    // A stop or a failed wait takes the transfer back, so none is left in flight when this
    // returns.
    m_pDevice->CancelRead();
    m_bReadPending = false;
    if (waited.outcome == EWaitOutcome::Failed)
        return {EIoOutcome::Failed, 0, waited.error};
    return {EIoOutcome::Stopped};
}
