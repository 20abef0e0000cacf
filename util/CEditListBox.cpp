// The edit line follows the chosen entry; typing drops the choice.
#include "util/CEditListBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

// Keeps an edit line and the list below it in step: a new current row writes its text into the
// line, and typing clears the row. The widget's activated signal follows clicks and keys, not a
// row set by code.
CEditListBox::CEditListBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_list(new QListWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_list, 1);
    setFocusProxy(m_edit);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means the choice was cleared, which must leave the typed text alone.
        if (row >= 0) {
            m_edit->setText(m_list->item(row)->text());
            // Long display names show their beginning, which tells the ports apart.
            m_edit->setCursorPosition(0);
        }
    });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit activated(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit activated(m_list->row(item)); });
    // textEdited comes from the user's typing and not from setText, so the row handler above does
    // not set this one off.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    });
}
