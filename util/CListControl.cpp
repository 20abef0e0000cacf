// Both list controls behind one set of list operations.
#include "util/CListControl.h"

#include "util/CEditListBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// Offers one set of list operations over either a QComboBox or a CEditListBox, chosen by the
// constructor used; code that touches the widget branches on m_pCombo. Indexes start at 0 and -1
// means no entry. Adding and removing entries happens with signals blocked and leaves the edit
// text as it was, so that refilling a list does not look like a choice by the user.
constexpr int kItemDataRole = Qt::UserRole;

} // namespace

CListControl::CListControl(QComboBox* combo) : m_pCombo(combo) {}

CListControl::CListControl(CEditListBox* list) : m_pList(list) {}

QWidget* CListControl::Widget() const
{
    return m_pCombo ? static_cast<QWidget*>(m_pCombo) : static_cast<QWidget*>(m_pList);
}

bool CListControl::IsSorted() const
{
    return Widget()->property("sorted").toBool();
}

int CListControl::GetCount() const
{
    return m_pCombo ? m_pCombo->count() : m_pList->List()->count();
}

QString CListControl::GetText(int index) const
{
    // QListWidget::item gives null outside the range, so the index is checked before the item is
    // used.
    if (index < 0 || index >= GetCount())
        return {};
    return m_pCombo ? m_pCombo->itemText(index) : m_pList->List()->item(index)->text();
}

unsigned CListControl::GetItemData(int index) const
{
    // An index out of range gives 0, which a caller can't tell from a stored 0.
    if (index < 0 || index >= GetCount())
        return 0;
    const QVariant data = m_pCombo ? m_pCombo->itemData(index, kItemDataRole)
                                   : m_pList->List()->item(index)->data(kItemDataRole);
    return data.toUInt();
}

int CListControl::AddString(const QString& text, unsigned itemData)
{
    int at = GetCount();
    if (IsSorted()) {
        at = 0;
        // Equal texts are passed over, so a new one goes after them: "b" added to "A", "B", "c"
        // lands at index 2. This relies on the entries already being in order.
        while (at < GetCount() && QString::compare(GetText(at), text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    if (m_pCombo) {
        // Inserting into an empty editable combo would select the entry and replace the text.
        const QString edit = GetEditText();
        const int selected = m_pCombo->currentIndex();
        const QSignalBlocker blocker(m_pCombo);
        m_pCombo->insertItem(at, text, QVariant(itemData));
        // With an entry selected Qt moves the current index along by itself; only the state
        // without a selection has to be restored.
        if (selected < 0) {
            m_pCombo->setCurrentIndex(-1);
            if (m_pCombo->isEditable())
                m_pCombo->setEditText(edit);
        }
    } else {
        auto* item = new QListWidgetItem(text);
        item->setData(kItemDataRole, QVariant(itemData));
        const QSignalBlocker blocker(m_pList->List());
        // The list owns the item from here on.
        m_pList->List()->insertItem(at, item);
    }
    return at;
}

void CListControl::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    if (m_pCombo) {
        const QString edit = GetEditText();
        // Qt would make a neighbour current when the current entry goes, a choice nobody made, so
        // this is noted before the removal.
        const bool wasSelected = m_pCombo->currentIndex() == index;
        const QSignalBlocker blocker(m_pCombo);
        m_pCombo->removeItem(index);
        if (wasSelected)
            m_pCombo->setCurrentIndex(-1);
        if (m_pCombo->isEditable())
            m_pCombo->setEditText(edit);
    } else {
        const QSignalBlocker blocker(m_pList->List());
        // takeItem hands the item over to the caller, who has to delete it.
        delete m_pList->List()->takeItem(index);
    }
}

void CListControl::ResetContent()
{
    // Clearing an editable combo also empties its text, so the text is saved first and put back at
    // the end.
    const QString edit = GetEditText();
    if (m_pCombo) {
        const QSignalBlocker blocker(m_pCombo);
        m_pCombo->clear();
    } else {
        const QSignalBlocker blocker(m_pList->List());
        m_pList->List()->clear();
    }
    SetEditText(edit);
}

int CListControl::GetCurSel() const
{
    if (m_pCombo) {
        // Typing over a chosen entry makes the typed text the control's text, as choosing
        // nothing.
        const int index = m_pCombo->currentIndex();
        if (index >= 0 && m_pCombo->isEditable() && m_pCombo->currentText() != GetText(index))
            return -1;
        return index;
    }
    // A list can have a current item that is not selected, so both are asked for.
    QListWidgetItem* item = m_pList->List()->currentItem();
    return item && item->isSelected() ? m_pList->List()->row(item) : -1;
}

void CListControl::SetCurSel(int index)
{
    // An index past the end means no choice, as any index does on an empty control.
    if (index >= GetCount())
        index = -1;
    if (m_pCombo) {
        const QString edit = GetEditText();
        m_pCombo->setCurrentIndex(index);
        // Index -1 empties the field of an editable combo, so the text is put back.
        if (index < 0 && m_pCombo->isEditable())
            m_pCombo->setEditText(edit);
        return;
    }
    QListWidget* list = m_pList->List();
    if (index < 0) {
        const QSignalBlocker blocker(list);
        list->setCurrentRow(-1);
        list->clearSelection();
        return;
    }
    // Signals stay on here, because CEditListBox copies the entry's text into its edit line when
    // the current row changes.
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
}

// The first match wins, and an empty prefix matches entry 0.
int CListControl::FindStringPrefix(const QString& prefix) const
{
    for (int index = 0; index < GetCount(); ++index)
        if (GetText(index).startsWith(prefix, Qt::CaseInsensitive))
            return index;
    return -1;
}

// Case counts here, unlike in the prefix search, so "/Tmp/" and "/tmp/" are different entries.
int CListControl::FindStringExact(const QString& text) const
{
    for (int index = 0; index < GetCount(); ++index)
        if (GetText(index) == text)
            return index;
    return -1;
}

int CListControl::FindItemData(unsigned itemData) const
{
    for (int index = 0; index < GetCount(); ++index)
        if (GetItemData(index) == itemData)
            return index;
    return -1;
}

bool CListControl::HasEditField() const
{
    // A CEditListBox has an edit line in any case; a combo only when it is editable.
    return m_pList || m_pCombo->isEditable();
}

QString CListControl::GetEditText() const
{
    if (m_pCombo)
        return m_pCombo->isEditable() ? m_pCombo->currentText() : QString();
    return m_pList->Edit()->text();
}

void CListControl::SetEditText(const QString& text)
{
    if (m_pCombo) {
        if (m_pCombo->isEditable())
            m_pCombo->setEditText(text);
        return;
    }
    m_pList->Edit()->setText(text);
}

QString CListControl::GetCurrentText() const
{
    // Text typed over a combo's entry makes GetCurSel return -1, so the typed text is returned and
    // not the entry it replaced.
    const int selected = GetCurSel();
    return selected >= 0 ? GetText(selected) : GetEditText();
}
