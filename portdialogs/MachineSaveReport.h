#pragma once
// Tells the user once that a change to the machine-wide port settings could not be stored,
// where and why; the change still holds in this process.

#include "portlib/CHKLM.h"

// Nothing for a save that succeeded. True when the save succeeded.
bool ReportMachineSave(const CMachineSaveResult& result);
