// The dialog base: initial load, validation on OK.
#include "platform/framework/CDialog.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"

#include <utility>

namespace {

// Runs dialogs around one data exchange. DoModal loads the controls through OnInitDialog, giving
// up with cancel if that fails, and accept closes the dialog only if saving succeeds. The
// responder is shared by all dialogs and replaces the event loop in RunModal.
CDialog::CResponder s_responder;

} // namespace

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

int CDialog::DoModal()
{
    if (!OnInitDialog())
        return CMessageBox::kIdCancel;
    return RunModal(*this) == QDialog::Accepted ? CMessageBox::kIdOk : CMessageBox::kIdCancel;
}

int CDialog::RunModal(QDialog& dialog)
{
    if (s_responder) {
        // Clears a result left from an earlier run, so dialog.result() reads Rejected until the
        // responder accepts.
        dialog.setResult(QDialog::Rejected);
        return s_responder(dialog);
    }
    return dialog.exec();
}

CDialog::CResponder CDialog::SetResponder(CResponder responder)
{
    return std::exchange(s_responder, std::move(responder));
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
