// The dialog carries its resource id like its controls.
#include "util/CToolTipDialog.h"

#include "platform/framework/ResourceTexts.h"

CToolTipDialog::CToolTipDialog(unsigned dialogId, QWidget* parent)
    : CDialog(parent), m_dialogId(dialogId)
{
    SetControlId(this, dialogId);
}
