// CHidInfo: filling a description from an open HID device.
#include "portlib/CHidInfo.h"

#include "platform/hid/CHidDescriptorParser.h"

void CHidInfo::Reset()
{
    // Saved across the assignment below, which sets every other member back to its default.
    std::string secondName = std::move(m_secondName);
    *this = CHidInfo();
    m_secondName = std::move(secondName);
}

bool CHidInfo::Fill(CHidDevice& device)
{
    ReleasePreparsed();
    const bool haveDescriptor = device.GetReportDescriptor(m_preparsed).Ok();
    // A failed read may leave part of a descriptor behind.
    if (!haveDescriptor)
        m_preparsed.clear();
    if (haveDescriptor) {
        CHidDescriptorParser parser;
        m_bCapsValid = parser.Parse(m_preparsed, m_caps);
    }
    // Read even without a descriptor, so the attributes can be valid when the call returns false.
    m_bAttributesValid = device.GetAttributes(m_attributes).Ok();
    return haveDescriptor && m_bCapsValid && m_bAttributesValid;
}

void CHidInfo::ReleasePreparsed()
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_preparsed);
}
