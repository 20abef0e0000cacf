#pragma once
// The child frame of a spy window: its upper view above the hex view of the same document.

#include "shell/CTermWnd.h"

class CSpyWnd : public CTermWnd {
    Q_OBJECT

public:
    CSpyWnd() : CTermWnd("SpyView") {}
};
