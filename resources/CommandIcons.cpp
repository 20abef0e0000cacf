// Icon names by command.
#include "resources/CommandIcons.h"

#include "resources/ResourceIds.h"

#include <utility>

namespace {

using namespace ResourceIds;

// Turns a command id into the base name of its icon by scanning one constant table of id and name
// pairs. The names are string literals, so a returned view stays valid for the whole run. The COM
// entries compute their ids: CmdComPort(3) is 50014 + 3 - 1 = 50016, so looking up 50016 gives
// "com-3".
constexpr std::pair<unsigned, std::string_view> kCommandIcons[] = {
    {kCmdBaud9600, "baud-9600"},
    {kCmdBaud19200, "baud-19200"},
    {kCmdBaud38400, "baud-38400"},
    {kCmdBaud57600, "baud-57600"},
    {kCmdBaud115200, "baud-115200"},
    {kCmdFormat8N1, "format-8n1"},
    {kCmdFormat7E2, "format-7e2"},
    {CmdComPort(1), "com-1"},
    {CmdComPort(2), "com-2"},
    {CmdComPort(3), "com-3"},
    {CmdComPort(4), "com-4"},
    {CmdComPort(5), "com-5"},
    {CmdComPort(6), "com-6"},
    {CmdComPort(7), "com-7"},
    {CmdComPort(8), "com-8"},
    {kCmdSelectPort, "select-port"},
    {kCmdNewTerminal, "new-terminal"},
    {kCmdNewSpyWindow, "spy-window"},
    {kCmdCommandCenter, "command-center"},
    {kCmdEditCopy, "edit-copy"},
    {kCmdCrToCrLf, "cr-crlf"},
    {kCmdEchoMode, "echo"},
    {kCmdHostEcho, "host-echo"},
    {kCmdToggleRts, "toggle-rts"},
    {kCmdToggleDtr, "toggle-dtr"},
    {kCmdPortOptions, "port-options"},
    {kCmdFileOpen, "file-open"},
    {kCmdFileSave, "file-save"},
    {kCmdFilePrint, "file-print"},
    {kCmdFilePrintPreview, "print-preview"},
    {kCmdClearWindow, "clear-window"},
    {kCmdTransmitFileBinary, "transmit-binary"},
    {kCmdTransmitFileTranslated, "transmit-translated"},
    {kCmdWindowCascade, "window-cascade"},
    {kCmdWindowTileHorz, "window-tile-horz"},
    {kCmdWindowTileVert, "window-tile-vert"},
    {kCmdColors, "colors"},
    {kCmdAppAbout, "app-about"},
};

} // namespace

std::string_view FindCommandIconName(unsigned commandId)
{
    // The entries are not in id order, so the scan is linear; of two entries with one id the first
    // would win.
    for (const auto& [id, name] : kCommandIcons)
        if (id == commandId)
            return name;
    // An id without an entry, such as kCmdFileClose or the separator id 0, ends here with a
    // zero-length view.
    return {};
}
