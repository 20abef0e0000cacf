// Start-up and shut-down of the application.
#include "shell/CTheApp.h"

#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "shell/CAppTimer.h"
#include "shell/CMainFrame.h"
#include "shell/CTermCountView.h"
#include "terminal/CTermDoc.h"

namespace {

constexpr int kAppTimerIntervalMs = 2000;
constexpr unsigned kCmdNewTerminal = 32806;

} // namespace

CTheApp::CTheApp()
{
    MapCommand(kCmdNewTerminal, [this] { OnFileNew(); });
}

CTheApp::~CTheApp()
{
    CAppTimer::Instance().Stop();
    CloseAllDocuments();
}

bool CTheApp::InitInstance()
{
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        ResourceIds::kTermResource, [] { return std::make_unique<CTermDoc>(); },
        [] { return new CMDIChildWnd; }, [] { return new CTermCountView; }));

    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->Create())
        return false;
    SetMainWnd(m_mainFrame.get());
    LoadStdProfileSettings(4);

    m_mainFrame->show();
    CAppTimer::Instance().Start(kAppTimerIntervalMs, ResourceIds::kCmdAppTimer);
    OnFileNew();
    return true;
}

int CTheApp::ExitInstance()
{
    CAppTimer::Instance().Stop();
    SaveStdProfileSettings();
    UserSettings().Flush();
    return 0;
}
