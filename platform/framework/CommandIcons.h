#pragma once
// The icon of a command for its menu items and tool-bar buttons, from the pictures compiled
// into the program.

#include <QIcon>

// Null when the command has no icon.
QIcon CommandIcon(unsigned commandId);
