// CPortUsbBase: caller-side reads from the ring and the reader loop shared by the USB ports.
#include "portlib/CPortUsbBase.h"

#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cerrno>

namespace {

CCommTimeouts ReturnAtOnce()
{
    CCommTimeouts timeouts;
    timeouts.readInterval = kMaxDword;
    return timeouts;
}

} // namespace

CPortUsbBase::CPortUsbBase(CDcb* pOwner)
    : CPort(pOwner), m_usbTimeouts(ReturnAtOnce()),
      m_pRing(std::make_unique<CRxRing>(kDefaultRingBytes))
{}

CPortUsbBase::~CPortUsbBase() = default;

bool CPortUsbBase::SetQueueSizes(unsigned inQueueSize, unsigned outQueueSize)
{
    // The worker puts into the ring while reading.
    if (IsReading() || inQueueSize == 0 || inQueueSize > 0x7FFFFFFF)
        return false;
    if (!m_pRing->Resize(static_cast<int>(inQueueSize)))
        return false;
    m_inQueueSize = inQueueSize;
    m_outQueueSize = outQueueSize;
    return true;
}

int CPortUsbBase::Read(unsigned char* buffer, int count)
{
    return m_pRing->ReadWait(buffer, count);
}

int CPortUsbBase::ReadAvailable(unsigned char* buffer, int maximum)
{
    return m_pRing->Get(buffer, maximum);
}

int CPortUsbBase::GetByte()
{
    return m_pRing->ReadByteWait();
}

bool CPortUsbBase::ReadByte(int* pByte)
{
    const int byte = m_pRing->ReadByteWait();
    if (byte < 0 || !pByte)
        return false;
    *pByte = byte;
    return true;
}

bool CPortUsbBase::PurgeRx()
{
    m_pRing->Reset();
    return true;
}

bool CPortUsbBase::SetTimeouts(const CCommTimeouts* pTimeouts)
{
    if (!pTimeouts)
        return false;
    m_usbTimeouts = *pTimeouts;
    m_pRing->SetTimeouts(*pTimeouts);
    return OnTimeoutsChanged();
}

int CPortUsbBase::GetErrorMessageId() const
{
    return ResourceIds::kComPortNotOpened;
}

bool CPortUsbBase::OnTimeoutsChanged()
{
    return true;
}

void CPortUsbBase::ReportReadError(std::uint32_t errorCode)
{
    DeliverEvent(kPevReaderFailed, errorCode);
}

bool CPortUsbBase::OnIntervalTimer()
{
    if (!m_pRing->IntervalTick(m_intervalTimer))
        return false;
    m_intervalTimer = kMaxDword;
    return true;
}

void CPortUsbBase::DeliverOrKeep(const unsigned char* data, unsigned count)
{
    if (count == 0)
        return;
    if (HasDataCallback())
        DeliverData(data, count);
    else
        m_pRing->Put(data, static_cast<int>(count));
}

CReaderEnd CPortUsbBase::ReaderRun()
{
    // The chunk holds for the life of the loop; a restart only changes the callbacks, which
    // every delivery reads afresh. The transfer's buffer belongs to the device class.
    const unsigned chunk = std::max(1u, m_readChunk.load());
    while (!IsStopRequested()) {
        const std::uint32_t interval = m_intervalTimer;
        const int timeoutMs =
            interval == kMaxDword ? -1 : static_cast<int>(std::min(interval, 0x7FFFFFFFu));
        const unsigned char* data = nullptr;
        const CIoResult read = ReadTransfer(chunk, timeoutMs, data);
        switch (read.outcome) {
        case EIoOutcome::Done:
            if (read.length > 0)
                DeliverInput(data, static_cast<unsigned>(read.length));
            break;
        case EIoOutcome::Timeout: OnIntervalTimer(); break;
        case EIoOutcome::Stopped: return CReaderEnd::Stopped();
        case EIoOutcome::Pending:
        case EIoOutcome::Gone:
        case EIoOutcome::Failed: {
            // Also a read that fails at once: the device is gone or unusable either way, and
            // the event callback is the only one who can tell the user.
            const auto error = static_cast<std::uint32_t>(read.error != 0 ? read.error : EIO);
            ReportReadError(error);
            // A device that left takes the port off line, whether or not a removal follows.
            if (read.outcome == EIoOutcome::Gone)
                return CReaderEnd::HungUp(error);
            return CReaderEnd::Failed(error);
        }
        }
    }
    return CReaderEnd::Stopped();
}
