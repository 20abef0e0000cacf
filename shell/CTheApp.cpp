// Start-up and shut-down of the application.
#include "shell/CTheApp.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CDocument.h"
#include "platform/framework/CCmdUI.h"
#include "platform/framework/CDocManager.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "resources/VersionResource.h"
#include "shell/CAboutKobDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CMyDocManager.h"
#include "shell/CShutdownSignals.h"
#include "shell/CSpyWnd.h"
#include "shell/CTermWnd.h"
#include "terminal/CTermDoc.h"
#include "util/HistoryLists.h"
#include "views/CSpyView.h"
#include "views/CTermView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QSessionManager>
#include <QStringList>
#include <QtDebug>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace ResourceIds;

// Takes the program from its command line to the first window and, at the end, its state back into
// the settings. InitInstance parses the words and stops there for help, version or unfit options;
// otherwise it selects the settings file, and StartUp registers the two document kinds, creates
// the frame and opens the first document. Start options wait in m_pendingStart until MakeTermView
// hands them to a terminal view. SwitchViewType replaces the active document by one of the chosen
// kind, and ExitInstance stores what StartUp loaded.
constexpr int kAppTimerIntervalMs = 2000;
constexpr std::string_view kSettingsSection = "Settings";
constexpr std::string_view kViewTypeEntry = "ViewType";

constexpr const char* kUsage =
    "Usage: kob3 [-project=NAME] [FILE.kob]\n"
    "       kob3 [-project=NAME] [--port NAME] [--baud RATE] [--format 8N1]\n"
    "            [--capture FILE | --capture-text FILE]\n"
    "  -project=NAME        use the settings file Kob3_NAME.ini\n"
    "  --port NAME          open the first terminal on this port: a kernel name (ttyUSB0),\n"
    "                       COMn, a path or a network name (tcp://HOST:PORT)\n"
    "  --baud RATE          with this baud rate\n"
    "  --format 8N1         with this frame format: data bits 5-8, parity N O E M S,\n"
    "                       stop bits 1, 1.5 or 2\n"
    "  --capture FILE       write the received bytes to FILE as they come\n"
    "  --capture-text FILE  write both directions to FILE as time-stamped text lines\n"
    "  --help               show this text\n"
    "  --version            show the program's version\n";
// The exit code of a command line that asks for something impossible.
constexpr int kUsageExitCode = 2;

void PrintVersion()
{
    for (const CVersionBlock& block : ProgramVersionResource())
        for (const CVersionValue& value : block.values)
            if (value.key == "ProductVersion") {
                // The length is passed along because a string view need not end in a null
                // character.
                std::printf("kob3 %.*s\n", static_cast<int>(value.value.size()),
                            value.value.data());
                return;
            }
    std::printf("kob3\n");
}

// The start-up benchmark sets KOB3_BENCH_STARTUP to learn when start-up reaches a milestone.
void ReportStartupMoment(const char* moment)
{
    if (std::getenv("KOB3_BENCH_STARTUP")) {
        std::fprintf(stderr, "kob3-startup %s\n", moment);
        std::fflush(stderr);
    }
}

} // namespace

CTheApp::CTheApp() : m_portNames(ThePortList())
{
    // Both commands replace the active document through SwitchViewType. The check marks follow
    // m_viewType, which keeps its old value when the user cancels the closing.
    MapCommand(kCmdNewTerminal, [this] { SwitchViewType(kViewTerminal); });
    MapUpdate(kCmdNewTerminal, [this](CCmdUI& ui) { ui.SetCheck(m_viewType == kViewTerminal); });
    MapCommand(kCmdNewSpyWindow, [this] { SwitchViewType(kViewSpy); });
    MapUpdate(kCmdNewSpyWindow, [this](CCmdUI& ui) { ui.SetCheck(m_viewType == kViewSpy); });
    // The printer every view prints on; choosing one here is kept for the whole run.
    MapCommand(kCmdFilePrintSetup, [this] {
        QPrintDialog dialog(&GetPrinter(), QApplication::activeWindow());
        dialog.exec();
    });
    MapCommand(kCmdAppAbout, [] {
        CAboutKobDlg about(QApplication::activeWindow());
        about.DoModal();
    });
}

CTheApp::~CTheApp()
{
    // The signal callback closes m_mainFrame, so it goes first; no signal can then reach a frame
    // that is being taken down. The timer stops before the documents close.
    m_shutdownSignals.reset();
    CAppTimer::Instance().Stop();
    CloseAllDocuments();
}

bool CTheApp::InitInstance()
{
    return InitInstance(QStringList());
}

bool CTheApp::InitInstance(const QStringList& arguments)
{
    std::vector<std::string> words;
    // The words become file-system bytes, the form in which the file name is kept;
    // OpenDocumentFile decodes them again for QFileInfo.
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    m_cmdInfo.ParseCommandLine(words);
    if (m_cmdInfo.m_showHelp || m_cmdInfo.m_showVersion) {
        // Help wins when both switches are given.
        if (m_cmdInfo.m_showHelp)
            std::fputs(kUsage, stdout);
        else
            PrintVersion();
        // The false result keeps the program from starting, and the exit code 0 tells this apart
        // from a failed start.
        m_startExitCode = 0;
        return false;
    }
    // This comes before the profile is selected and the frame is made, so an unfit command line
    // ends with text on stderr and no window.
    if (!CheckStartOptions())
        return false;
    // The test must precede SelectUserProfile, which gets a name built from the project. An empty
    // project passes and gives the default profile.
    if (!CTermCommandLineInfo::IsUsableProjectName(m_cmdInfo.m_project)) {
        // The name was to become part of a file name: its bytes are the file system's.
        CMessageBox::ShowId(kProjectNameUnfit, {CMessageArgument::Path(m_cmdInfo.m_project)},
                            CMessageBox::kIconError);
        return false;
    }
    // The frame reads its layout from the profile, so the profile comes first: a project's
    // settings, its layout included, live in its own file.
    SelectUserProfile(m_cmdInfo.ProfileName());
    return StartUp();
}

bool CTheApp::StartUp()
{
    // The manager comes before the templates, which FindTemplate later looks up in it.
    SetDocManager(std::make_unique<CMyDocManager>());
    // The terminal comes first: it takes a file that both kinds accept.
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kTermResource, [] { return std::make_unique<CTermDoc>(); }, [] { return new CTermWnd; },
        [this] { return MakeTermView(); }));
    // Spy window: it sends no strings, so its document keeps the stored ones as they are.
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kSpyResource,
        [] {
            auto document = std::make_unique<CTermDoc>();
            document->SetWritesStringsBack(false);
            return document;
        },
        [] { return new CSpyWnd; }, [] { return new CSpyView; }));

    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->Create())
        return false;
    // The frame becomes the main window after Create has succeeded; a missing resource ends the
    // start before that.
    SetMainWnd(m_mainFrame.get());
    LoadStdProfileSettings(4);
    // These four lists come from the selected profile, and ExitInstance stores them under the same
    // sections; a list added here needs its counterpart there.
    SourceNames().Load(kSourceNamesSection);
    DestNames().Load(kDestNamesSection);
    PathNames().Load(kPathNamesSection);
    Descriptions().Load(kDescriptionsSection);

    // Closing the frame saves or asks as on the user's own close; the event loop then ends and
    // ExitInstance stores the settings.
    m_shutdownSignals = std::make_unique<CShutdownSignals>([this] { m_mainFrame->close(); });
    // A failure here is not fatal: the program runs on, and just the orderly close on these
    // signals is lost.
    if (!m_shutdownSignals->Install())
        qWarning("kob3: SIGTERM and SIGHUP will end the program without saving: %s",
                 std::generic_category().message(m_shutdownSignals->GetErrorNumber()).c_str());
    // The desktop session sends this when it is about to end. With the frame as the context
    // object, the connection goes away together with the frame.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, m_mainFrame.get(),
                     [this](QSessionManager& manager) {
                         // close() returns false when the frame refuses to close, for example
                         // after a cancelled save question; the session manager is then asked to
                         // call off the end of the session.
                         if (!m_mainFrame->close())
                             manager.cancel();
                     });

    // The file is opened while the frame is still hidden, so a file that cannot be opened ends the
    // start before the main window appears.
    if (m_cmdInfo.m_shellCommand == CTermCommandLineInfo::EShellCommand::FileOpen &&
        !OpenDocumentFile(m_cmdInfo.m_fileName))
        return false;

    m_mainFrame->show();
    ReportStartupMoment("main-window");
    CAppTimer::Instance().Start(kAppTimerIntervalMs, kCmdAppTimer);

    const int storedType = UserSettings().GetInt(kSettingsSection, kViewTypeEntry, kViewTerminal);
    // The file of the command line is the first and only window: only the type is taken over.
    if (m_cmdInfo.m_shellCommand == CTermCommandLineInfo::EShellCommand::FileOpen) {
        // SwitchViewType would close the document just opened, so the type and the spy mode are
        // set directly.
        m_viewType = storedType;
        m_mainFrame->SetSpyMode(m_viewType == kViewSpy);
    } else {
        // Start options ask for a terminal, whatever the stored type.
        SwitchViewType(m_pendingStart.IsEmpty() ? storedType : kViewTerminal);
    }
    ReportStartupMoment("first-window");
    return true;
}

bool CTheApp::CheckStartOptions()
{
    // Unknown switches are reported but do not stop the start, unlike the errors below. Parsing
    // removed the leading dashes, so the message puts one back.
    for (const std::string& word : m_cmdInfo.m_unknownSwitches)
        std::fprintf(stderr, "kob3: unknown option -%s is ignored\n", word.c_str());
    // Working on a copy lets the conflict between a file and start options join the parser's
    // messages, so that the user sees them together. "kob3 --baud 9600 a.kob" parses without an
    // error and is turned down here with exit code 2.
    std::vector<std::string> errors = m_cmdInfo.m_errors;
    if (m_cmdInfo.m_shellCommand == CTermCommandLineInfo::EShellCommand::FileOpen &&
        !m_cmdInfo.m_startOptions.IsEmpty())
        errors.emplace_back("a log file opens off line: it takes no --port, --baud, --format "
                            "or capture");
    for (const std::string& error : errors)
        std::fprintf(stderr, "kob3: %s\n", error.c_str());
    if (!errors.empty()) {
        std::fputs("Try 'kob3 --help'.\n", stderr);
        m_startExitCode = kUsageExitCode;
        return false;
    }
    // The options are handed over after the checks have passed.
    m_pendingStart = m_cmdInfo.m_startOptions;
    return true;
}

CTermView* CTheApp::MakeTermView()
{
    auto* view = new CTermView;
    // The exchange empties m_pendingStart, so the first terminal view gets the options and later
    // ones get none; a second terminal does not open the port or capture file of the command line
    // again.
    view->SetStartOptions(std::exchange(m_pendingStart, {}));
    return view;
}

CMultiDocTemplate* CTheApp::FindTemplate(unsigned resourceId)
{
    for (const auto& docTemplate : GetDocManager().GetTemplates())
        if (docTemplate->GetResourceId() == resourceId)
            return docTemplate.get();
    return nullptr;
}

CDocument* CTheApp::OpenDocumentFile(std::string_view pathName)
{
    const std::string path(pathName);
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(path)));
    // This catches pipes, sockets and devices, where opening or reading could wait without end.
    // Missing names and directories go on to the base class.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        CMessageBox::ShowId(
            kFailedToOpenDocument,
            {CMessageArgument::Path(path), std::string(LoadResourceString(kNotARegularFile))},
            CMessageBox::kIconError);
        return nullptr;
    }
    return CWinApp::OpenDocumentFile(pathName);
}

bool CTheApp::IsDocumentOpen(const CDocument* document)
{
    // The pointer is compared with those of the open documents and not followed, so it may belong
    // to a document that has already been destroyed.
    for (const auto& docTemplate : GetDocManager().GetTemplates())
        for (const auto& open : docTemplate->GetDocuments())
            if (open.get() == document)
                return true;
    return false;
}

void CTheApp::SwitchViewType(int viewType)
{
    // The active document is closed before anything else changes. After the close command the
    // pointer may be stale and serves just for the lookup in IsDocumentOpen.
    if (CDocument* active = m_mainFrame ? m_mainFrame->GetActiveDocument() : nullptr) {
        m_mainFrame->ExecuteCommand(kCmdFileClose);
        // Still open: the user cancelled the save question, and with it the switch.
        if (IsDocumentOpen(active))
            return;
    }
    // The type is set once the old document is gone, so a cancelled switch leaves the type, the
    // check marks and the spy mode as they were.
    m_viewType = viewType;
    // A type read from the settings can be some other number; it is kept, and stored again at
    // exit, but opens no window.
    if (viewType != kViewTerminal && viewType != kViewSpy)
        return;
    // Each kind is found by its resource number, so this does not depend on the order in which
    // StartUp added the templates.
    CMultiDocTemplate* docTemplate =
        FindTemplate(viewType == kViewTerminal ? kTermResource : kSpyResource);
    if (docTemplate)
        docTemplate->OpenDocumentFile({});
    if (m_mainFrame)
        m_mainFrame->SetSpyMode(viewType == kViewSpy);
}

int CTheApp::ExitInstance()
{
    CAppTimer::Instance().Stop();
    CSettingsStore& settings = UserSettings();
    // The lists and the view type must be in the store before Flush.
    SourceNames().Store(kSourceNamesSection);
    DestNames().Store(kDestNamesSection);
    PathNames().Store(kPathNamesSection);
    Descriptions().Store(kDescriptionsSection);
    settings.WriteInt(kSettingsSection, kViewTypeEntry, m_viewType);
    SaveStdProfileSettings();
    // A failed write is shown with the file's path and the cause and makes the exit code 1, so a
    // calling script can notice it too.
    if (!settings.Flush()) {
        CMessageBox::ShowId(
            kSettingsNotSaved,
            {CMessageArgument::Path(settings.FilePath()), CauseText(settings.GetErrorNumber())},
            CMessageBox::kIconError);
        return 1;
    }
    return 0;
}
