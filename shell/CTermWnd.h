#pragma once
// The child frame of a terminal: the terminal view above the hex view of the same document.

#include "platform/framework/CMDIChildWnd.h"

class CTermWnd : public CMDIChildWnd {
    Q_OBJECT

public:
    // The upper view comes from the template, the hex view is made here; both join the
    // document, and the upper view is the active one.
    bool OnCreateClient(CCreateContext& context) override;
};
