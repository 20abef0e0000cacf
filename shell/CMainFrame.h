#pragma once
// The main window of Kob3: the multiple-document frame with its menus, tool bars and the
// status bar with the port panes.

#include "platform/framework/CMDIFrameWnd.h"

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // Menus, accelerators, status bar and tool bars; false when a resource is missing.
    bool Create();

    // A spy window hides the string bar; the user's choice of the bar stays as it is.
    void SetSpyMode(bool spyMode) { m_spyMode = spyMode; }
    bool IsSpyMode() const { return m_spyMode; }

private:
    bool m_spyMode = false;
};
