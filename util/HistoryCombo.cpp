// Histories to list controls and back.
#include "util/HistoryCombo.h"

#include "platform/framework/PathNames.h"
#include "util/CStringHistory.h"
#include "util/CUIntHistory.h"

namespace {

// Moves entries between histories and list controls, converting text histories between stored
// bytes and QString by the same kind in both directions. Filling a control reads the history
// without changing it, while taking entries back goes through Add, which merges duplicates and
// leaves the text added last current. Number histories also store the value as item data, so an
// entry can be found by number whatever its text says.
QString ToText(const std::string& bytes, EHistoryText kind)
{
    if (kind == EHistoryText::Path)
        return PathToQt(bytes);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromText(const QString& text, EHistoryText kind)
{
    if (kind == EHistoryText::Path)
        return PathFromQt(text);
    return text.toLatin1().toStdString();
}

} // namespace

void FillCombo(const CStringHistory& history, CListControl& list, bool emptyFirst,
               EHistoryText kind)
{
    if (emptyFirst)
        list.ResetContent();
    for (int index = 0; index < history.GetSize(); ++index)
        if (!history.GetAt(index).empty())
            list.AddString(ToText(history.GetAt(index), kind));
    const std::string current = history.GetCurrent();
    // The entry is searched for in the control because GetCurrentIndex need not match its position
    // there: empty texts are skipped, older entries may remain and a sorted control reorders.
    if (!current.empty())
        list.SetCurSel(list.FindStringPrefix(ToText(current, kind)));
}

void TakeFromCombo(CStringHistory& history, const CListControl& list, EHistoryText kind)
{
    for (int index = 0; index < list.GetCount(); ++index)
        if (const QString text = list.GetText(index); !text.isEmpty())
            history.Add(FromText(text, kind));
    // Must follow the loop, which leaves the last list entry current.
    if (const QString current = list.GetCurrentText(); !current.isEmpty())
        history.Add(FromText(current, kind));
}

void FillCombo(const CUIntHistory& history, CListControl& list, bool emptyFirst)
{
    if (emptyFirst)
        list.ResetContent();
    for (int index = 0; index < history.GetSize(); ++index) {
        const unsigned value = history.GetAt(index);
        const QString text = QString::number(value);
        // An entry with the value under another text ("115.2k") offers it already.
        if (list.FindStringExact(text) < 0 && list.FindItemData(value) < 0)
            list.AddString(text, value);
    }
}

void Select(CUIntHistory& history, CListControl& list, unsigned value)
{
    int index = list.FindItemData(value);
    if (index < 0) {
        history.Add(value);
        // The index comes from AddString, since a sorted control may insert the entry anywhere.
        index = list.AddString(QString::number(value), value);
    }
    list.SetCurSel(index);
}
