// Accelerator tables: the main frame's, and one that both kinds of terminal share.
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

namespace {

using namespace ResourceIds;

constexpr CAccelResource kMainFrame[] = {
    {"Ctrl+F2", kCmdInspectStrings},
    {"Ctrl+Ins", kCmdEditCopy},
    {"Shift+Del", kCmdEditCut},
    {"Shift+Ins", kCmdEditPaste},
    {"Alt+Backspace", kCmdEditUndo},
    {"F1", kCmdHelp},
    // The function keys send the strings of the current group: F2 to F12 strings 2 to 12,
    // Shift+F1 to Shift+F12 strings 13 to 24.
    {"F2", CmdSendString(2)},
    {"F3", CmdSendString(3)},
    {"F4", CmdSendString(4)},
    {"F5", CmdSendString(5)},
    {"F6", CmdSendString(6)},
    {"F7", CmdSendString(7)},
    {"F8", CmdSendString(8)},
    {"F9", CmdSendString(9)},
    {"F10", CmdSendString(10)},
    {"F11", CmdSendString(11)},
    {"F12", CmdSendString(12)},
    {"Shift+F1", CmdSendString(13)},
    {"Shift+F2", CmdSendString(14)},
    {"Shift+F3", CmdSendString(15)},
    {"Shift+F4", CmdSendString(16)},
    {"Shift+F5", CmdSendString(17)},
    {"Shift+F6", CmdSendString(18)},
    {"Shift+F7", CmdSendString(19)},
    {"Shift+F8", CmdSendString(20)},
    {"Shift+F9", CmdSendString(21)},
    {"Shift+F10", CmdSendString(22)},
    {"Shift+F11", CmdSendString(23)},
    {"Shift+F12", CmdSendString(24)},
};

// Tried before the main frame's table: Shift+F1 stays free for string 13.
constexpr CAccelResource kTerminal[] = {
    {"Del", kCmdClearWindow},
    {"Shift+Del", kCmdEditCut},
    {"F1", kCmdHelp},
    {"Ctrl+Ins", kCmdEditCopy},
};

} // namespace

std::span<const CAccelResource> FindAcceleratorResource(unsigned tableId)
{
    switch (tableId) {
    case ResourceIds::kMainFrameResource: return kMainFrame;
    case ResourceIds::kTermResource:
    case ResourceIds::kSpyResource: return kTerminal;
    default: return {};
    }
}
