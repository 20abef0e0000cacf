// The three menus: the main frame's without a terminal, the terminal's and the spy window's.
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

namespace {

using namespace ResourceIds;
using CItem = CMenuItemResource;

// Holds the menus as constant trees and hands out the top level of one by its resource id. Leaf
// items carry a command id and a text; a popup item carries id 0 and a span over another array of
// items, so each array has to be defined before the one that refers to it. The spans own nothing:
// they point at arrays that live as long as the program, and they take their lengths from them, so
// a new item needs no count changed. A walk down the tree has to look at m_popup before it takes
// id 0 for a separator.
constexpr CItem kSeparatorItem{};

// kCmdFileMruFirst is the one id listed from the recent-file range 57616 to 57631; the other
// fifteen have no item in these tables.
constexpr CItem kFileMain[] = {
    {kCmdFileNew, "&New"}, {kCmdFileOpen, "&Open..."},
    kSeparatorItem,        {kCmdFilePrintSetup, "P&rint Setup..."},
    kSeparatorItem,        {kCmdFileMruFirst, "Recent File"},
    kSeparatorItem,        {kCmdAppExit, "E&xit"},
};
// The two theme items mark different letters, h and T, so their mnemonics do not collide. The
// doubled backslash in the C-style text puts a single one on screen: \x12.
constexpr CItem kViewMain[] = {
    {kCmdMask7Bit, "Mask to &7 Bit"},
    {kCmdCrToCrLf, "C&R->CRLF"},
    {kCmdCStyleControls, "C-Style Cntrl Chars (\\x12)"},
    kSeparatorItem,
    {kCmdSyncViewsTop, "Syncronize other views to Top"},
    {kCmdSyncViewsBottom, "Syncronize other views to Bottom"},
    {kCmdSyncViewsAuto, "Syncronize views automatically Bottom"},
    kSeparatorItem,
    {kCmdColors, "Color..."},
    {kCmdLook2003, "T&heme 2003"},
    {kCmdLookXp, "&Theme XP"},
    kSeparatorItem,
    {kCmdViewStringBar, "String Bar"},
    {kCmdViewStatusBar, "&Status Bar"},
    {kCmdCommandCenter, "&Command Center"},
};
// Inspect Strings uses kCmdInspectStrings (32778) here, while the terminal's menus use
// kCmdTermInspectStrings (32877), so a handler or state update for one id does not cover the
// other.
constexpr CItem kOptionsMain[] = {
    {kCmdPortOptions, "&Com port options..."},
    {kCmdOfflineMode, "Offline Mode"},
    {kCmdReconnect, "Reconnect"},
    kSeparatorItem,
    {kCmdToggleRts, "Toogle RTS output"},
    {kCmdToggleDtr, "Toggle DTR output"},
    kSeparatorItem,
    {kCmdHostEcho, "&Host Echo Mode"},
    {kCmdConfigureHostEcho, "C&onfigure Host Echo Mode"},
    kSeparatorItem,
    {kCmdInspectStrings, "&Inspect Strings"},
};
// Unlike kWindowTerm, this popup offers kCmdWindowNew, which is why the two are separate arrays.
constexpr CItem kWindowMain[] = {
    {kCmdClearWindow, "Clea&r Window   DEL"}, {kCmdWindowNew, "&New Window"},
    {kCmdWindowCascade, "&Cascade"},          {kCmdWindowTileHorz, "&Tile Horz"},
    {kCmdWindowTileVert, "&Tile Verticlly"},  {kCmdWindowArrange, "&Arrange Icons"},
};
constexpr CItem kHelpMain[] = {{kCmdAppAbout, "&About ..."}};
// The top level holds popups alone, so each entry has id 0 and is told from a separator by its
// non-empty third member.
constexpr CItem kMenuMain[] = {
    {0, "&File", kFileMain},     {0, "&View", kViewMain}, {0, "&Options", kOptionsMain},
    {0, "&Window", kWindowMain}, {0, "&Help", kHelpMain},
};

// The marked letters o, c, s, a, f, v, p, t, r and x are all different; a new item needs a letter
// outside this set to keep its mnemonic unambiguous.
constexpr CItem kFileTerm[] = {
    {kCmdFileOpen, "&Open..."},
    {kCmdFileClose, "&Close"},
    {kCmdFileSave, "&Save"},
    {kCmdFileSaveAs, "Save &As..."},
    kSeparatorItem,
    {kCmdTransmitFileBinary, "Transmit File Binary"},
    {kCmdTransmitFileTranslated, "Transmit File with translation"},
    // Capture to a file.
    {kCmdCaptureToFile, "Capture to &File..."},
    {kCmdFilePrintPreview, "Print Pre&view"},
    {kCmdFilePrint, "&Print..."},
    kSeparatorItem,
    {kCmdFilePageSetup, "Page Se&tup..."},
    {kCmdFilePrintSetup, "P&rint Setup..."},
    kSeparatorItem,
    {kCmdFileMruFirst, "Recent File"},
    kSeparatorItem,
    {kCmdAppExit, "E&xit"},
};
// The part after the tab is the shortcut as text. Key bindings have their own CAccelResource
// tables, so a changed key has to be changed in both places. Clear Window is listed in kWindowTerm
// too, under the same id.
constexpr CItem kEditTerm[] = {
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    kSeparatorItem,
    {kCmdClearWindow, "Clea&r Window  DEL"},
    // Search and time stamps.
    kSeparatorItem,
    {kCmdFind, "&Find...\tCtrl+Shift+F"},
    {kCmdCopyWithTimeStamps, "Copy with &Time Stamps"},
};
// Where kViewMain lists the 7-bit, CR and C-style commands one by one, this popup has the single
// Display Formats entry.
constexpr CItem kViewTerm[] = {
    {kCmdSyncViewsTop, "Syncronize other views to Top"},
    {kCmdSyncViewsBottom, "Syncronize other views to Bottom"},
    {kCmdSyncViewsAuto, "Syncronize views automatically Bottom"},
    kSeparatorItem,
    {kCmdDisplayFormats, "Display Formats..."},
    {kCmdColors, "Color..."},
    {kCmdLook2003, "T&heme 2003"},
    {kCmdLookXp, "&Theme XP"},
    kSeparatorItem,
    {kCmdViewStringBar, "String Bar"},
    {kCmdViewStatusBar, "&Status Bar"},
    {kCmdCommandCenter, "&Command Center"},
    // Time stamps.
    kSeparatorItem,
    {kCmdViewTimeStamps, "Time Stamps"},
};
// Repeats the items of kOptionsMain, apart from the other Inspect Strings id, and adds Send Break;
// a change to the common items has to be made in both arrays.
constexpr CItem kOptionsTerm[] = {
    {kCmdPortOptions, "&Com port options..."},
    {kCmdOfflineMode, "Offline Mode"},
    {kCmdReconnect, "Reconnect"},
    kSeparatorItem,
    {kCmdToggleRts, "Toogle RTS output"},
    {kCmdToggleDtr, "Toggle DTR output"},
    kSeparatorItem,
    {kCmdHostEcho, "&Host Echo Mode"},
    {kCmdConfigureHostEcho, "C&onfigure Host Echo Mode"},
    kSeparatorItem,
    {kCmdTermInspectStrings, "&Inspect Strings"},
    // Send Break.
    kSeparatorItem,
    {kCmdSendBreak, "Send &Break\tCtrl+Break"},
};
// Numbering starts at 2 because the ids do: CmdSendString(2) is 32779 + 2 - 2 = 32779, and
// CmdSendString(24) is 32801, equal to kCmdSendStringLast. Numbers outside 2 to 24 run into other
// commands: 1 would give 32778, kCmdInspectStrings, and 25 would give 32802, kCmdViewStringBar.
constexpr CItem kSendString[] = {
    {CmdSendString(2), "String 2"},   {CmdSendString(3), "String 3"},
    {CmdSendString(4), "String 4"},   {CmdSendString(5), "String 5"},
    {CmdSendString(6), "String 6"},   {CmdSendString(7), "String 7"},
    {CmdSendString(8), "String 8"},   {CmdSendString(9), "String 9"},
    {CmdSendString(10), "String 10"}, {CmdSendString(11), "String 11"},
    {CmdSendString(12), "String 12"}, {CmdSendString(13), "String 13"},
    {CmdSendString(14), "String 14"}, {CmdSendString(15), "String 15"},
    {CmdSendString(16), "String 16"}, {CmdSendString(17), "String 17"},
    {CmdSendString(18), "String 18"}, {CmdSendString(19), "String 19"},
    {CmdSendString(20), "String 20"}, {CmdSendString(21), "String 21"},
    {CmdSendString(22), "String 22"}, {CmdSendString(23), "String 23"},
    {CmdSendString(24), "String 24"},
};
// Send a String opens kSendString, a third menu level, so code that builds menus from these tables
// has to recurse. Inspect Strings and the command center also appear in other popups of this menu,
// so one id can belong to several items that need the same state.
constexpr CItem kStringsTerm[] = {
    {kCmdWriteStrings, "Write Strings..."},
    {kCmdReadStrings, "Read Strings..."},
    {kCmdImportStrings, "Import Strings..."},
    kSeparatorItem,
    {kCmdTermInspectStrings, "&Inspect Strings"},
    kSeparatorItem,
    {kCmdNextGroup, "Group+"},
    {kCmdPreviousGroup, "Group-"},
    kSeparatorItem,
    {0, "&Send a String...", kSendString},
    kSeparatorItem,
    {kCmdWriteCmdCenterEntry, "Write Command Center..."},
    {kCmdReadCmdCenterEntry, "Read  Command Center..."},
    {kCmdCommandCenter, "Show Command Center"},
};
// Shared by the terminal's and the spy window's menus; an edit here changes both.
constexpr CItem kWindowTerm[] = {
    {kCmdClearWindow, "Clea&r Window   DEL"}, kSeparatorItem,
    {kCmdWindowCascade, "&Cascade"},          {kCmdWindowTileHorz, "&Tile Horz"},
    {kCmdWindowTileVert, "&Tile Verticlly"},  {kCmdWindowArrange, "&Arrange Icons"},
};
// Also used by both kMenuTerm and kMenuSpy.
constexpr CItem kHelpTerm[] = {
    {kCmdHelpIndex, "&Index"},
    {kCmdHelpUsing, "&Using Help"},
    kSeparatorItem,
    {kCmdAppAbout, "&About..."},
};
// File transfers through lrzsz.
constexpr CItem kTransferTerm[] = {
    {kCmdTransferSendFile, "&Send File..."},
    {kCmdTransferReceiveFiles, "&Receive Files..."},
    kSeparatorItem,
    {kCmdTransferZmodemAutoStart, "ZMODEM &Auto-Start"},
};
// Strings is the one title without an ampersand, so it has no mnemonic.
constexpr CItem kMenuTerm[] = {
    {0, "&File", kFileTerm},       {0, "&Edit", kEditTerm},      {0, "&View", kViewTerm},
    {0, "&Options", kOptionsTerm}, {0, "Strings", kStringsTerm}, {0, "&Transfer", kTransferTerm},
    {0, "&Window", kWindowTerm},   {0, "&Help", kHelpTerm},
};

// The terminal's File popup without the two transmit items and the capture item. It is a separate
// copy, so changes to the common items have to be repeated here.
constexpr CItem kFileSpy[] = {
    {kCmdFileOpen, "&Open..."},
    {kCmdFileClose, "&Close"},
    {kCmdFileSave, "&Save"},
    {kCmdFileSaveAs, "Save &As..."},
    kSeparatorItem,
    {kCmdFilePrintPreview, "Print Pre&view"},
    {kCmdFilePrint, "&Print..."},
    kSeparatorItem,
    {kCmdFilePageSetup, "Page Se&tup..."},
    {kCmdFilePrintSetup, "P&rint Setup..."},
    kSeparatorItem,
    {kCmdFileMruFirst, "Recent File"},
    kSeparatorItem,
    {kCmdAppExit, "E&xit"},
};
// kCmdSyncViews (32816) is a command of its own, distinct from the Top, Bottom and Auto ones in
// the View popups, and this is its only menu item.
constexpr CItem kEditSpy[] = {
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    kSeparatorItem,
    {kCmdSyncViews, "Syncronize other views"},
};
// Matches kViewTerm up to the themes, then keeps just the status bar of the items that follow.
constexpr CItem kViewSpy[] = {
    {kCmdSyncViewsTop, "Syncronize other views to Top"},
    {kCmdSyncViewsBottom, "Syncronize other views to Bottom"},
    {kCmdSyncViewsAuto, "Syncronize views automatically Bottom"},
    kSeparatorItem,
    {kCmdDisplayFormats, "Display Formats..."},
    {kCmdColors, "Color..."},
    {kCmdLook2003, "T&heme 2003"},
    {kCmdLookXp, "&Theme XP"},
    kSeparatorItem,
    {kCmdViewStatusBar, "&Status Bar"},
};
constexpr CItem kOptionsSpy[] = {{kCmdPortOptions, "&Com port options..."}};
// Window and Help come from the terminal's arrays; the other four popups are the spy window's own.
constexpr CItem kMenuSpy[] = {
    {0, "&File", kFileSpy},       {0, "&Edit", kEditSpy},      {0, "&View", kViewSpy},
    {0, "&Options", kOptionsSpy}, {0, "&Window", kWindowTerm}, {0, "&Help", kHelpTerm},
};

} // namespace

// The result is a view of constant data, so callers may keep it but must not try to change items
// through it.
std::span<const CMenuItemResource> FindMenuResource(unsigned menuId)
{
    switch (menuId) {
    case ResourceIds::kMainFrameResource: return kMenuMain;
    case ResourceIds::kTermResource: return kMenuTerm;
    case ResourceIds::kSpyResource: return kMenuSpy;
    // Any other id, even that of another kind of resource such as kPortsBarResource (11004), gives
    // an empty span, which a loop over the popups simply passes by.
    default: return {};
    }
}
