// Start-up and shut-down of the application.
#include "shell/CTheApp.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "shell/CAboutKobDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CShutdownSignals.h"
#include "shell/CTermWnd.h"
#include "terminal/CTermDoc.h"
#include "views/CTermView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QtDebug>

#include <system_error>

namespace {

constexpr int kAppTimerIntervalMs = 2000;

} // namespace

CTheApp::CTheApp() : m_portNames(ThePortList())
{
    MapCommand(ResourceIds::kCmdNewTerminal, [this] { OnFileNew(); });
    MapCommand(ResourceIds::kCmdAppAbout, [] {
        CAboutKobDlg about(QApplication::activeWindow());
        about.DoModal();
    });
}

CTheApp::~CTheApp()
{
    m_shutdownSignals.reset();
    CAppTimer::Instance().Stop();
    CloseAllDocuments();
}

bool CTheApp::InitInstance()
{
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        ResourceIds::kTermResource, [] { return std::make_unique<CTermDoc>(); },
        [] { return new CTermWnd; }, [] { return new CTermView; }));

    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->Create())
        return false;
    SetMainWnd(m_mainFrame.get());
    LoadStdProfileSettings(4);

    // Closing the frame saves or asks as on the user's own close; the event loop then ends and
    // ExitInstance stores the settings.
    m_shutdownSignals = std::make_unique<CShutdownSignals>([this] { m_mainFrame->close(); });
    if (!m_shutdownSignals->Install())
        qWarning("kob3: SIGTERM and SIGHUP will end the program without saving: %s",
                 std::generic_category().message(m_shutdownSignals->GetErrorNumber()).c_str());
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, m_mainFrame.get(),
                     [this](QSessionManager& manager) {
                         if (!m_mainFrame->close())
                             manager.cancel();
                     });

    m_mainFrame->show();
    CAppTimer::Instance().Start(kAppTimerIntervalMs, ResourceIds::kCmdAppTimer);
    OnFileNew();
    return true;
}

int CTheApp::ExitInstance()
{
    CAppTimer::Instance().Stop();
    SaveStdProfileSettings();
    CSettingsStore& settings = UserSettings();
    if (!settings.Flush()) {
        CMessageBox::ShowId(ResourceIds::kSettingsNotSaved,
                            {settings.FilePath(), CauseText(settings.GetErrorNumber())},
                            CMessageBox::kIconError);
        return 1;
    }
    return 0;
}
