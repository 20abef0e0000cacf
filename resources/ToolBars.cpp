// Button lists of the tool bars, by the resource id of each bar's bitmap.
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

namespace {

using namespace ResourceIds;

// Holds the button ids of the tool bars in constant arrays, with kSeparator between groups, and
// hands them out as spans by resource id.
constexpr unsigned kBaudRates[] = {
    kCmdBaud9600,   kCmdBaud19200, kSeparator,    kCmdBaud38400, kCmdBaud57600,
    kCmdBaud115200, kSeparator,    kCmdFormat8N1, kCmdFormat7E2,
};
constexpr unsigned kPorts[] = {
    CmdComPort(1), CmdComPort(2), CmdComPort(3), CmdComPort(4), CmdComPort(5),
    CmdComPort(6), CmdComPort(7), CmdComPort(8), kSeparator,    kCmdSelectPort,
};
constexpr unsigned kTools[] = {
    kCmdNewTerminal, kCmdNewSpyWindow, kSeparator,      kCmdCommandCenter, kSeparator,
    kCmdEditCopy,    kSeparator,       kCmdCrToCrLf,    kCmdEchoMode,      kCmdToggleRts,
    kCmdToggleDtr,   kSeparator,       kCmdPortOptions,
};

} // namespace

std::span<const unsigned> FindToolBarResource(unsigned toolBarId)
{
    switch (toolBarId) {
    case ResourceIds::kBaudRatesBarResource: return kBaudRates;
    case ResourceIds::kPortsBarResource: return kPorts;
    case ResourceIds::kMainFrameResource: return kTools;
    // An unknown id gives an empty span, which CMainFrame::Create takes as a failure to build the
    // frame, so a new bar needs a case here as well as its array.
    default: return {};
    }
}
