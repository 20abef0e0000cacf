#pragma once
// The pictures of the commands: which icon a menu item or tool-bar button of a command shows.
//
// An icon is a pair of PNG files, icons/16/<name>.png and icons/32/<name>.png, drawn by
// icons/DrawIcons.cpp. A command without an entry shows no picture in the menus, and its text
// on a tool bar.

#include <string_view>

// The icon's name; empty when the command has none.
std::string_view FindCommandIconName(unsigned commandId);
