// The three menus: 128 without a terminal, 11006 with a terminal, 203 with a spy window.
#include "resources/FrameResources.h"

namespace {

using CItem = CMenuItemResource;

constexpr CItem kSeparator{};

constexpr CItem kFile128[] = {
    {57600, "&New"}, {57601, "&Open..."}, kSeparator, {57606, "P&rint Setup..."}, kSeparator,
    {57616, "Recent File"}, kSeparator, {57665, "E&xit"},
};
constexpr CItem kView128[] = {
    {50026, "Mask to &7 Bit"},
    {50049, "C&R->CRLF"},
    {32815, "C-Style Cntrl Chars (\\x12)"},
    kSeparator,
    {32818, "Syncronize other views to Top"},
    {32819, "Syncronize other views to Bottom"},
    {32817, "Syncronize views automatically Bottom"},
    kSeparator,
    {32811, "Color..."},
    {32859, "T&heme 2003"},
    {32857, "&Theme XP"},
    kSeparator,
    {32802, "String Bar"},
    {59393, "&Status Bar"},
    {32843, "&Command Center"},
};
constexpr CItem kOptions128[] = {
    {50000, "&Com port options..."}, {32809, "Offline Mode"}, {32812, "Reconnect"}, kSeparator,
    {33813, "Toogle RTS output"}, {33814, "Toggle DTR output"}, kSeparator,
    {32776, "&Host Echo Mode"}, {32777, "C&onfigure Host Echo Mode"}, kSeparator,
    {32778, "&Inspect Strings"},
};
constexpr CItem kWindow128[] = {
    {50025, "Clea&r Window   DEL"}, {57648, "&New Window"}, {57650, "&Cascade"},
    {57651, "&Tile Horz"}, {57652, "&Tile Verticlly"}, {57649, "&Arrange Icons"},
};
constexpr CItem kHelp128[] = {{57664, "&About ..."}};
constexpr CItem kMenu128[] = {
    {0, "&File", kFile128}, {0, "&View", kView128}, {0, "&Options", kOptions128},
    {0, "&Window", kWindow128}, {0, "&Help", kHelp128},
};

constexpr CItem kFileTerm[] = {
    {57601, "&Open..."}, {57602, "&Close"}, {57603, "&Save"}, {57604, "Save &As..."}, kSeparator,
    {32866, "Transmit File Binary"}, {32863, "Transmit File with translation"},
    {57609, "Print Pre&view"}, {57607, "&Print..."}, kSeparator, {32769, "Page Se&tup..."},
    {57606, "P&rint Setup..."}, kSeparator, {57616, "Recent File"}, kSeparator, {57665, "E&xit"},
};
constexpr CItem kEditTerm[] = {{57634, "&Copy\tCtrl+C"}, kSeparator, {50025, "Clea&r Window  DEL"}};
constexpr CItem kViewTerm[] = {
    {32818, "Syncronize other views to Top"},
    {32819, "Syncronize other views to Bottom"},
    {32817, "Syncronize views automatically Bottom"},
    kSeparator,
    {32860, "Display Formats..."},
    {32811, "Color..."},
    {32859, "T&heme 2003"},
    {32857, "&Theme XP"},
    kSeparator,
    {32802, "String Bar"},
    {59393, "&Status Bar"},
    {32843, "&Command Center"},
};
constexpr CItem kOptionsTerm[] = {
    {50000, "&Com port options..."}, {32809, "Offline Mode"}, {32812, "Reconnect"}, kSeparator,
    {33813, "Toogle RTS output"}, {33814, "Toggle DTR output"}, kSeparator,
    {32776, "&Host Echo Mode"}, {32777, "C&onfigure Host Echo Mode"}, kSeparator,
    {32877, "&Inspect Strings"},
};
constexpr CItem kSendString[] = {
    {32779, "String 2"}, {32780, "String 3"}, {32781, "String 4"}, {32782, "String 5"},
    {32783, "String 6"}, {32784, "String 7"}, {32785, "String 8"}, {32786, "String 9"},
    {32787, "String 10"}, {32788, "String 11"}, {32789, "String 12"}, {32790, "String 13"},
    {32791, "String 14"}, {32792, "String 15"}, {32793, "String 16"}, {32794, "String 17"},
    {32795, "String 18"}, {32796, "String 19"}, {32797, "String 20"}, {32798, "String 21"},
    {32799, "String 22"}, {32800, "String 23"}, {32801, "String 24"},
};
constexpr CItem kStringsTerm[] = {
    {32807, "Write Strings..."}, {32808, "Read Strings..."}, {32842, "Import Strings..."},
    kSeparator, {32877, "&Inspect Strings"}, kSeparator, {32803, "Group+"}, {32804, "Group-"},
    kSeparator, {0, "&Send a String...", kSendString}, kSeparator,
    {32873, "Write Command Center..."}, {32875, "Read  Command Center..."},
    {32843, "Show Command Center"},
};
constexpr CItem kWindowTerm[] = {
    {50025, "Clea&r Window   DEL"}, kSeparator, {57650, "&Cascade"}, {57651, "&Tile Horz"},
    {57652, "&Tile Verticlly"}, {57649, "&Arrange Icons"},
};
constexpr CItem kHelpTerm[] = {
    {57666, "&Index"}, {57668, "&Using Help"}, kSeparator, {57664, "&About..."},
};
constexpr CItem kMenu11006[] = {
    {0, "&File", kFileTerm}, {0, "&Edit", kEditTerm}, {0, "&View", kViewTerm},
    {0, "&Options", kOptionsTerm}, {0, "Strings", kStringsTerm}, {0, "&Window", kWindowTerm},
    {0, "&Help", kHelpTerm},
};

constexpr CItem kFileSpy[] = {
    {57601, "&Open..."}, {57602, "&Close"}, {57603, "&Save"}, {57604, "Save &As..."}, kSeparator,
    {57609, "Print Pre&view"}, {57607, "&Print..."}, kSeparator, {32769, "Page Se&tup..."},
    {57606, "P&rint Setup..."}, kSeparator, {57616, "Recent File"}, kSeparator, {57665, "E&xit"},
};
constexpr CItem kEditSpy[] = {{57634, "&Copy\tCtrl+C"}, kSeparator, {32816, "Syncronize other views"}};
constexpr CItem kViewSpy[] = {
    {32818, "Syncronize other views to Top"},
    {32819, "Syncronize other views to Bottom"},
    {32817, "Syncronize views automatically Bottom"},
    kSeparator,
    {32860, "Display Formats..."},
    {32811, "Color..."},
    {32859, "T&heme 2003"},
    {32857, "&Theme XP"},
    kSeparator,
    {59393, "&Status Bar"},
};
constexpr CItem kOptionsSpy[] = {{50000, "&Com port options..."}};
constexpr CItem kMenu203[] = {
    {0, "&File", kFileSpy}, {0, "&Edit", kEditSpy}, {0, "&View", kViewSpy},
    {0, "&Options", kOptionsSpy}, {0, "&Window", kWindowTerm}, {0, "&Help", kHelpTerm},
};

} // namespace

std::span<const CMenuItemResource> FindMenuResource(unsigned menuId)
{
    switch (menuId) {
    case 128: return kMenu128;
    case 11006: return kMenu11006;
    case 203: return kMenu203;
    default: return {};
    }
}
