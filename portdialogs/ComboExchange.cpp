// The baud-rate list's exchange.
#include "portdialogs/ComboExchange.h"

#include "platform/framework/ResourceTexts.h"
#include "portdialogs/PortValueTables.h"
#include "resources/ResourceIds.h"

#include <QComboBox>

#include <string>

void ExchangeBaudRate(CDataExchange& exchange, QComboBox* combo, unsigned& rate)
{
    if (exchange.Failed())
        return;
    CListControl baud(combo);
    if (!exchange.IsSaving()) {
        // With no matching entry the index is negative, which clears the selection before the rate
        // is shown as text.
        const int index = baud.FindItemData(rate);
        baud.SetCurSel(index);
        if (index < 0)
            baud.SetEditText(QString::number(rate));
        return;
    }
    if (const int selected = baud.GetCurSel(); selected >= 0) {
        rate = baud.GetItemData(selected);
        return;
    }
    const QString typed = baud.GetEditText().trimmed();
    // Entry texts are tried before numbers because they need not be numeric: if an entry reads
    // "115.2k", typing "115.2K" gives its item data, 115200.
    for (int index = 0; index < baud.GetCount(); ++index) {
        if (QString::compare(baud.GetText(index), typed, Qt::CaseInsensitive) == 0) {
            rate = baud.GetItemData(index);
            return;
        }
    }
    bool isNumber = false;
    // Parsed in 64 bits, so 3000000000 is still a number and gets the range message instead of
    // wrapping. Empty text is no number and fails here.
    const qlonglong typedRate = typed.toLongLong(&isNumber);
    if (!isNumber) {
        exchange.Fail(combo, FormatResourceString(ResourceIds::kParseInt, {}));
        return;
    }
    if (typedRate < 1 || typedRate > kMaxBaudRate) {
        exchange.Fail(combo, FormatResourceString(ResourceIds::kParseIntRange,
                                                  {"1", std::to_string(kMaxBaudRate)}));
        return;
    }
    rate = static_cast<unsigned>(typedRate);
}
