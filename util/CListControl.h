#pragma once
// One view on both kinds of list control the dialogs use: a drop-down list (QComboBox, with or
// without an edit field) and the always-open list with an edit field (CEditListBox). Entries
// carry an unsigned number as item data; a control whose "sorted" property is set keeps its
// entries in text order, ignoring case.

#include <QString>

class CEditListBox;
class QComboBox;
class QWidget;

class CListControl {
public:
    explicit CListControl(QComboBox* combo);
    explicit CListControl(CEditListBox* list);

    QWidget* Widget() const;
    bool IsSorted() const;

    int GetCount() const;
    QString GetText(int index) const;
    unsigned GetItemData(int index) const;
    // Inserts in text order when sorted, else appends; the new entry's index.
    int AddString(const QString& text, unsigned itemData = 0);
    void DeleteString(int index);
    // Removes every entry; the edit text stays.
    void ResetContent();

    // -1 when nothing is selected.
    int GetCurSel() const;
    // Selecting an entry puts its text into the edit field; -1 selects nothing and leaves
    // the edit text.
    void SetCurSel(int index);
    // The first entry whose text begins with prefix, ignoring case; -1 when none does.
    int FindStringPrefix(const QString& prefix) const;
    // The first entry with exactly this text; -1 when none has it.
    int FindStringExact(const QString& text) const;
    int FindItemData(unsigned itemData) const;

    bool HasEditField() const;
    QString GetEditText() const;
    void SetEditText(const QString& text);
    // The selected entry's text, or the edit text when nothing is selected.
    QString GetCurrentText() const;

private:
    QComboBox* m_pCombo = nullptr;
    CEditListBox* m_pList = nullptr;
};
