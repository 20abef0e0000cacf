// CPortHidCom: the report format of HID serial emulation.
#include "portlib/CPortHidCom.h"

#include "portlib/CDcb.h"
#include "portlib/HidClassification.h"

namespace {

// Puts a length header before output, takes the prefix off input and leaves opening, reading and
// writing to CPortHidBase. The payload length has to fit the single byte header[2], which the
// format's default limit of 255 sees to.
constexpr unsigned kLengthOffset = 2;
constexpr unsigned kPayloadOffset = 3;

void MakeHeader(unsigned char* header, int payloadLength)
{
    header[0] = 0x00;
    header[1] = 0x30;
    header[2] = static_cast<unsigned char>(payloadLength);
}

constexpr CHidReportFormat kFormat = {3, 4, MakeHeader};

} // namespace

CPortHidCom::CPortHidCom(CDcb* pOwner) : CPortHidBase(pOwner, kFormat) {}

CPortHidCom::~CPortHidCom()
{
    Close();
}

bool CPortHidCom::ApplySettings()
{
    return true;
}

bool CPortHidCom::OpenDevice(const std::string& path)
{
    if (!CPortHidBase::OpenDevice(path))
        return false;
    CHidAttributes attributes;
    // Asked after the open, as GetAttributes needs the device; when it fails, the port still
    // counts as open and m_bAdjustable stays unchanged.
    if (GetAttributes(attributes) &&
        MatchesDeviceTable(kHidComFixedParameterDevices, attributes.vendorId, attributes.productId))
        m_pOwner->m_bAdjustable = false;
    return true;
}

void CPortHidCom::DeliverInput(const unsigned char* data, unsigned count)
{
    DeliverLengthPrefixed(data, count, kLengthOffset, kPayloadOffset);
}
