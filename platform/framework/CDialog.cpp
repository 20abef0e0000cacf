// The dialog base: initial load, validation on OK.
#include "platform/framework/CDialog.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

int CDialog::DoModal()
{
    if (!OnInitDialog())
        return CMessageBox::kIdCancel;
    return exec() == QDialog::Accepted ? CMessageBox::kIdOk : CMessageBox::kIdCancel;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(saveAndValidate);
    DoDataExchange(exchange);
    return !exchange.Failed();
}

void CDialog::accept()
{
    if (UpdateData(true))
        QDialog::accept();
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::OnInitDialog()
{
    ApplyControlToolTips(this);
    return UpdateData(false);
}
