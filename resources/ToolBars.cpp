// Button lists of the tool bars, by the resource id of each bar's bitmap.
#include "resources/FrameResources.h"

namespace {

constexpr unsigned kBaudrates[] = {50001, 50006, 0, 50002, 50008, 50004, 0, 50012, 50010};
constexpr unsigned kPorts[] = {50014, 50015, 50016, 50017, 50018, 50019, 50020, 50021, 0, 50029};
constexpr unsigned kTools[] = {32806, 32805, 0, 32843, 0, 57634, 0, 50049, 50023, 33813, 33814,
                               0, 50000};

} // namespace

std::span<const unsigned> FindToolBarResource(unsigned toolBarId)
{
    switch (toolBarId) {
    case 11003: return kBaudrates;
    case 11004: return kPorts;
    case 128: return kTools;
    default: return {};
    }
}
