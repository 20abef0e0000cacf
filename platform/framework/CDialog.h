#pragma once
// A modal or modeless dialog whose members move to and from its controls in one routine,
// DoDataExchange; OK takes the values back and closes only when they validate.
//
// A responder, when set, runs every modal dialog instead of its event loop: headless tests use
// it to fill in and answer the dialogs, the framework's print dialogs included.

#include "platform/framework/CDataExchange.h"

#include <QDialog>

#include <functional>

class CDialog : public QDialog {
    Q_OBJECT

public:
    // Gets the dialog ready to use and returns its result, a QDialog::DialogCode.
    using CResponder = std::function<int(QDialog& dialog)>;

    explicit CDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; CMessageBox::kIdOk or kIdCancel.
    int DoModal();
    // Saving: controls to members with validation; false when a value was refused.
    bool UpdateData(bool saveAndValidate = true);

    // Qt's OK: validate, then close.
    void accept() override;

    // Runs any dialog modally, or hands it to the responder; its QDialog::DialogCode.
    static int RunModal(QDialog& dialog);
    // Returns the responder it replaces; an empty one brings the event loops back.
    static CResponder SetResponder(CResponder responder);

protected:
    virtual void DoDataExchange(CDataExchange& exchange);
    // Before the dialog shows; the default loads the members into the controls.
    virtual bool OnInitDialog();
};
