// The main window, built from the frame resources.
#include "shell/CMainFrame.h"

#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

namespace {

using namespace ResourceIds;

// The prompt pane, then the panes that the active terminal fills.
constexpr unsigned kStatusPanes[] = {
    kSeparator,      kPaneStringGroup, kPanePort, kPaneBaudRate,
    kPaneLineFormat, kPaneCts,         kPaneDsr,  kPaneFlowControl,
};

struct CToolBarLayout {
    unsigned m_barId;
    unsigned m_titleId;
    unsigned m_resourceId;
};

constexpr CToolBarLayout kToolBars[] = {
    {kBaudRatesBar, kBaudRatesBarTitle, kBaudRatesBarResource},
    {kPortsBar, kPortsBarTitle, kPortsBarResource},
    {kToolsBar, kToolsBarTitle, kMainFrameResource},
};

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : CMDIFrameWnd(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    resize(900, 600);
}

bool CMainFrame::Create()
{
    if (!LoadFrame(kMainFrameResource))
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
