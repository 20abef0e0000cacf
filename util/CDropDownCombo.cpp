// The drop-down event before the list shows.
#include "util/CDropDownCombo.h"

CDropDownCombo::CDropDownCombo(QWidget* parent) : QComboBox(parent)
{
    // Typed text is the control's text, never a new entry.
    setInsertPolicy(QComboBox::NoInsert);
}

void CDropDownCombo::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}
