#pragma once
// An always-open list with an edit field: an edit line over a list, in one widget. Choosing
// an entry puts its text into the edit line; typing clears the choice and never adds an
// entry. With the dynamic property "sorted" set, CListControl keeps the entries in text
// order, ignoring case.

#include <QWidget>

class QLineEdit;
class QListWidget;

class CEditListBox : public QWidget {
    Q_OBJECT

public:
    explicit CEditListBox(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    QListWidget* List() const { return m_list; }

signals:
    // The user chose an entry (click or keys).
    void activated(int index);

private:
    QLineEdit* m_edit;
    QListWidget* m_list;
};
