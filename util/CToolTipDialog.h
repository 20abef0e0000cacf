#pragma once
// The base of the program's dialogs: every control whose id has a string in the string table
// shows that string as its tool tip (CDialog sets them when the dialog initialises, also on
// the controls inside group boxes, which Qt makes children of the box). The dialogs have no
// keyboard accelerators of their own.

#include "platform/framework/CDialog.h"

class CToolTipDialog : public CDialog {
    Q_OBJECT

public:
    CToolTipDialog(unsigned dialogId, QWidget* parent = nullptr);

    unsigned GetDialogId() const { return m_dialogId; }

private:
    unsigned m_dialogId;
};
