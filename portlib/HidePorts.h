#pragma once
// The hide list: texts that keep ports out of the selection boxes. A port is hidden when any
// text of the list occurs in its display name, so "COM1" hides COM1 and COM10 alike. The
// process-wide list is read from the machine-wide settings when it is first used; the
// advanced port dialog changes and stores it.

#include "portlib/CHKLM.h"
#include "util/CStringHistory.h"

#include <string_view>

// The process-wide hide list; used on the user-interface thread.
CStringHistory& HidePorts();

// False for a text that would hide (nearly) every port: an empty one, or one of blanks only,
// since display names hold blanks.
bool IsUsableHideText(std::string_view text);

bool IsHiddenPort(std::string_view displayName, const CStringHistory& hidePorts = HidePorts());

// Adds the usable texts stored as "HidePorts" of section "SpecialComPorts".
void LoadHidePorts(CStringHistory& hidePorts, const CHKLM& store);

// Writes the list as "HidePorts" of section "SpecialComPorts" in the port library's
// machine-wide settings, or deletes that value when the list is empty. A store that refuses
// the write (no rights) changes nothing, and the result says why.
CMachineSaveResult SaveHidePorts(const CStringHistory& hidePorts = HidePorts());
