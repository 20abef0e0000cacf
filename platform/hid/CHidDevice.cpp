// The part of a HID device's interface that every kind of device shares.
#include "platform/hid/CHidDevice.h"

#include "platform/hid/CHidDescriptorParser.h"

#include <cerrno>

CIoResult CHidDevice::GetCaps(CHidCaps& caps)
{
    std::vector<std::uint8_t> descriptor;
    CIoResult result = GetReportDescriptor(descriptor);
    if (!result.Ok())
        return result;
    CHidDescriptorParser parser;
    if (!parser.Parse(descriptor, caps))
        return {EIoOutcome::Failed, 0, EBADMSG};
    return {EIoOutcome::Done, descriptor.size(), 0};
}
