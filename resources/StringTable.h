#pragma once
// The string table: user-visible texts under numeric ids, as ISO 8859-1 byte strings.
//
// For a command the text holds the status-bar help, a newline and the tool tip; for a dialog
// control it is the control's tool tip.

#include <string_view>

// The text with this id; empty when the table has none.
std::string_view LoadResourceString(unsigned id);
bool HasResourceString(unsigned id);
