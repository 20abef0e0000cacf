// CPortHidSurePosSio: the status / feature two-step of SurePOS SIO interfaces.
#include "portlib/CPortHidSurePosSio.h"

#include "portlib/CDcb.h"

#include <algorithm>

namespace {

constexpr unsigned kStatusGroup = 3;
constexpr std::uint8_t kDataWaiting = 0x30;
// Byte 1 of the data report: payload length + 2; the payload starts at byte 3.
constexpr std::size_t kPayloadOffset = 3;
constexpr unsigned kLengthBias = 2;

void MakeHeader(unsigned char* header, int payloadLength)
{
    header[0] = 0x00;
    header[1] = static_cast<unsigned char>(payloadLength + 4);
    header[2] = 0x00;
    header[3] = 0x08;
    header[4] = 0x00;
}

// The length byte carries the payload length + 4.
constexpr CHidReportFormat kFormat = {5, 5, MakeHeader, 251};

// Byte 1 of the transfer; a transfer of several 3-byte status reports ORs them all.
std::uint8_t StatusOf(const unsigned char* data, unsigned count)
{
    std::uint8_t status = data[1];
    if (count > kStatusGroup && count % kStatusGroup == 0) {
        for (unsigned group = kStatusGroup; group < count; group += kStatusGroup)
            status |= data[group + 1];
    }
    return status;
}

} // namespace

CPortHidSurePosSio::CPortHidSurePosSio(CDcb* pOwner) : CPortHidBase(pOwner, kFormat)
{
    m_pOwner->m_bAdjustable = false;
}

CPortHidSurePosSio::~CPortHidSurePosSio()
{
    Close();
}

bool CPortHidSurePosSio::ApplySettings()
{
    return true;
}

void CPortHidSurePosSio::DeliverInput(const unsigned char* data, unsigned count)
{
    if (count < kStatusGroup)
        return;
    if (StatusOf(data, count) & kDataWaiting)
        FetchData();
}

void CPortHidSurePosSio::FetchData()
{
    m_dataReport.fill(0);
    const CIoResult result = GetFeature(m_dataReport);
    if (!result.Ok() || result.length <= kPayloadOffset)
        return;
    const unsigned declared = m_dataReport[1];
    if (declared <= kLengthBias)
        return;
    // Only bytes the device sent count, whatever its length byte claims.
    const std::size_t length = std::min<std::size_t>(
        declared - kLengthBias, std::min(result.length, kDataReportBytes) - kPayloadOffset);
    const unsigned char* payload = m_dataReport.data() + kPayloadOffset;
    if (!HasDataCallback()) {
        m_pRing->Put(payload, static_cast<int>(length));
        return;
    }
    const std::size_t piece = std::max(1u, m_requestedChunk.load());
    for (std::size_t done = 0; done < length; done += piece)
        DeliverData(payload + done, static_cast<unsigned>(std::min(piece, length - done)));
}
