#pragma once
// The data exchange of the parameter lists that the port dialogs share: lists whose entries
// carry their values, and the baud-rate list, whose rate may also be typed.

#include "platform/framework/CDataExchange.h"
#include "util/CListControl.h"

class QComboBox;

// Loading selects the entry with the value; saving takes the selected entry's value and keeps
// the old one when nothing is selected.
template <class TValue>
void ExchangeItemData(CDataExchange& exchange, QComboBox* combo, TValue& value)
{
    CListControl list(combo);
    if (!exchange.IsSaving()) {
        list.SetCurSel(list.FindItemData(value));
        return;
    }
    if (const int selected = list.GetCurSel(); selected >= 0)
        value = static_cast<TValue>(list.GetItemData(selected));
}

// Loading selects the rate's entry, or shows the rate as text when the list has none.
// Saving takes the selected entry's rate; with none, a typed text that is an entry's text or
// a whole number from 1 to the highest rate. Anything else fails the exchange, so no list's
// "nothing selected" becomes a rate.
void ExchangeBaudRate(CDataExchange& exchange, QComboBox* combo, unsigned& rate);
