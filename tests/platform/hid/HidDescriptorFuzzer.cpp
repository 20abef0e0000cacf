// libFuzzer entry: any bytes as a report descriptor. The parser must answer without crashing,
// and a descriptor it accepts must have a top-level collection and lengths within the limit.
#include "platform/hid/CHidDescriptorParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CHidDescriptorParser parser;
    CHidCaps caps;
    const bool parsed = parser.Parse({data, size}, caps);
    constexpr std::uint32_t kLimit = CHidDescriptorParser::kMaxReportBytes + 1;
    if (parsed && (caps.linkNodes.empty() || caps.inputReportByteLength > kLimit ||
                   caps.outputReportByteLength > kLimit || caps.featureReportByteLength > kLimit))
        std::abort();
    if (!parsed && (parser.Error() == EHidDescriptorError::None || !caps.linkNodes.empty()))
        std::abort();
    return 0;
}
