#pragma once
// The history lists in list controls: filling a control from a list and taking a control's
// entries and text back into it.

#include "util/CListControl.h"

class CStringHistory;
class CUIntHistory;

// How the texts of a history are bytes: the ISO 8859-1 texts of the program, or paths in the
// file system's encoding.
enum class EHistoryText { Latin1, Path };

// Optionally empties the control, adds every non-empty entry in list order, then selects the
// first control entry that begins with the current entry (ignoring case).
void FillCombo(const CStringHistory& history, CListControl& list, bool emptyFirst,
               EHistoryText kind = EHistoryText::Latin1);
// Adds every non-empty control entry in control order, then the control's current text (when
// not empty), which becomes current.
void TakeFromCombo(CStringHistory& history, const CListControl& list,
                   EHistoryText kind = EHistoryText::Latin1);

// Optionally empties the control; adds each value that the control has neither as decimal text
// nor as item data, with its decimal text and the value as item data.
void FillCombo(const CUIntHistory& history, CListControl& list, bool emptyFirst);
// Selects the first entry whose item data is value; without one, adds the value to the
// history and an entry with its decimal text to the control, and selects that.
void Select(CUIntHistory& history, CListControl& list, unsigned value);
