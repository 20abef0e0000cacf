// Accelerator tables: 128 for the main frame, 11006 and 203 for the two kinds of terminal.
#include "resources/FrameResources.h"

namespace {

constexpr CAccelResource kMainFrame[] = {
    {"Ctrl+F2", 32778},       {"Ctrl+Ins", 57634},  {"Shift+Del", 57635}, {"Shift+Ins", 57637},
    {"Alt+Backspace", 57643}, {"F1", 57670},        {"F2", 32779},        {"F3", 32780},
    {"F4", 32781},            {"F5", 32782},        {"F6", 32783},        {"F7", 32784},
    {"F8", 32785},            {"F9", 32786},        {"F10", 32787},       {"F11", 32788},
    {"F12", 32789},           {"Shift+F1", 32790},  {"Shift+F2", 32791},  {"Shift+F3", 32792},
    {"Shift+F4", 32793},      {"Shift+F5", 32794},  {"Shift+F6", 32795},  {"Shift+F7", 32796},
    {"Shift+F8", 32797},      {"Shift+F9", 32798},  {"Shift+F10", 32799}, {"Shift+F11", 32800},
    {"Shift+F12", 32801},
};

constexpr CAccelResource kTerminal[] = {
    {"Del", 50025}, {"Shift+Del", 57635}, {"F1", 57670}, {"Shift+F1", 57669}, {"Ctrl+Ins", 57634},
};

} // namespace

std::span<const CAccelResource> FindAcceleratorResource(unsigned tableId)
{
    switch (tableId) {
    case 128: return kMainFrame;
    case 11006:
    case 203: return kTerminal;
    default: return {};
    }
}
