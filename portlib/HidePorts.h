#pragma once
// The hide list: texts that keep ports out of the selection boxes. A port is hidden when any
// text of the list occurs in its display name, so "COM1" hides COM1 and COM10 alike. The
// list starts empty at every program start; the advanced port dialog fills it.

#include "util/CStringHistory.h"

#include <string_view>

// The process-wide hide list; used on the user-interface thread.
CStringHistory& HidePorts();

bool IsHiddenPort(std::string_view displayName, const CStringHistory& hidePorts = HidePorts());

// Writes the list as "HidePorts" of section "SpecialComPorts" in the port library's
// machine-wide settings, or deletes that value when the list is empty. False when the store
// refused the write (no rights), which changes nothing.
bool SaveHidePorts(const CStringHistory& hidePorts = HidePorts());
