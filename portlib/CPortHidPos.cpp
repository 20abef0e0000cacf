// CPortHidPos: the report format of HID point-of-sale scanners.
#include "portlib/CPortHidPos.h"

#include "portlib/CDcb.h"

#include <array>

namespace {

constexpr unsigned kLengthOffset = 1;
constexpr unsigned kPayloadOffset = 5;
constexpr std::uint8_t kEnableReportId = 0xFE;
constexpr std::uint8_t kEnable = 0x01;
constexpr std::size_t kFeatureBufferBytes = 64;

void MakeHeader(unsigned char* header, int payloadLength)
{
    header[0] = 0xFD;
    header[1] = static_cast<unsigned char>(payloadLength);
}

constexpr CHidReportFormat kFormat = {2, 2, MakeHeader};

} // namespace

CPortHidPos::CPortHidPos(CDcb* pOwner) : CPortHidBase(pOwner, kFormat)
{
    m_pOwner->m_bAdjustable = false;
}

CPortHidPos::~CPortHidPos()
{
    Close();
}

bool CPortHidPos::ApplySettings()
{
    SendEnableReport();
    return true;
}

bool CPortHidPos::OpenDevice(const std::string& path)
{
    if (!CPortHidBase::OpenDevice(path))
        return false;
    SendEnableReport();
    return true;
}

// The scanner's answer is read back only to complete the exchange it expects; its content
// means nothing to the port.
void CPortHidPos::SendEnableReport()
{
    const std::array<std::uint8_t, 2> enable = {kEnableReportId, kEnable};
    if (!SetFeature(enable).Ok())
        return;
    std::array<std::uint8_t, kFeatureBufferBytes> answer{};
    answer[0] = kEnableReportId;
    answer[1] = 0xFF;
    GetFeature(std::span(answer.data(), 2));
}

void CPortHidPos::DeliverInput(const unsigned char* data, unsigned count)
{
    DeliverLengthPrefixed(data, count, kLengthOffset, kPayloadOffset);
}
