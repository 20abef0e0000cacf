#pragma once
// What a view asks of the main window: a command to run or an idle refresh of the panes and
// command states. Without a main window (a view on its own) a command runs on the view.

#include <cstdint>

class CView;

void PostMainWindowMessage(CView& view, unsigned message, std::uintptr_t wParam = 0);
