// The main window, built from the frame resources.
#include "shell/CMainFrame.h"

#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

namespace {

// Pane 0 (prompts), string group, port, baud rate, line format, CTS, DSR, flow control.
constexpr unsigned kStatusPanes[] = {0, 59159, 59155, 59151, 59154, 59157, 59156, 59158};

struct CToolBarLayout {
    unsigned m_barId;
    unsigned m_titleId;
    unsigned m_resourceId;
};

constexpr CToolBarLayout kToolBars[] = {
    {58002, 15075, 11003}, // Baudrates
    {58003, 15076, 11004}, // Ports
    {102, 15059, 128},     // Tools
};

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : CMDIFrameWnd(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    resize(900, 600);
}

bool CMainFrame::Create()
{
    if (!LoadFrame(ResourceIds::kMainFrameResource))
        return false;
    CreateStatusBar(kStatusPanes);
    for (const CToolBarLayout& bar : kToolBars) {
        const auto buttons = FindToolBarResource(bar.m_resourceId);
        if (buttons.empty())
            return false;
        CreateToolBar(bar.m_barId, bar.m_titleId, buttons);
    }
    return true;
}
