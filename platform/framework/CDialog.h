#pragma once
// A modal or modeless dialog whose members move to and from its controls in one routine,
// DoDataExchange; OK takes the values back and closes only when they validate.

#include "platform/framework/CDataExchange.h"

#include <QDialog>

class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; CMessageBox::kIdOk or kIdCancel.
    int DoModal();
    // Saving: controls to members with validation; false when a value was refused.
    bool UpdateData(bool saveAndValidate = true);

    // Qt's OK: validate, then close.
    void accept() override;

protected:
    virtual void DoDataExchange(CDataExchange& exchange);
    // Before the dialog shows; the default loads the members into the controls.
    virtual bool OnInitDialog();
};
