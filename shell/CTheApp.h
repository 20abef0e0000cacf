#pragma once
// The application object of Kob3: its templates, the main frame, start and exit.

#include "platform/framework/CWinApp.h"
#include "shell/CPortListNameSource.h"
#include "shell/CTermCommandLineInfo.h"

#include <QStringList>

#include <memory>

class CMainFrame;
class CShutdownSignals;
class CTermView;

class CTheApp : public CWinApp {
public:
    CTheApp();
    ~CTheApp() override;

    // The window kinds, as "Settings"/"ViewType" stores them.
    static constexpr int kViewTerminal = 1;
    static constexpr int kViewSpy = 2;

    // Reads the command line (the words after the program's name) and chooses the profile it
    // names, builds the main frame on that profile, opens the file named or else one window of
    // the stored view type, and starts the application timer. False when the program is to
    // end at once, with GetStartExitCode: a refused project name, a frame that cannot be
    // built or a file that does not open (1, after the report), help or version (0). SIGTERM,
    // SIGHUP and the end of the desktop session close the main frame as the user would.
    bool InitInstance(const QStringList& arguments);
    bool InitInstance();
    int GetStartExitCode() const { return m_startExitCode; }
    // Stores what is kept across runs; the exit code, 1 when the settings could not be
    // written (the user is told why).
    int ExitInstance();

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    const CTermCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }
    int GetViewType() const { return m_viewType; }

    // Only regular files open: reading a FIFO or a device would wait for a writer.
    CDocument* OpenDocumentFile(std::string_view pathName) override;

    // Closes the active window (a cancelled save question cancels the switch), then opens a
    // new terminal (kViewTerminal) or spy window (kViewSpy); another type is only stored.
    void SwitchViewType(int viewType);

private:
    bool StartUp();
    CMultiDocTemplate* FindTemplate(unsigned resourceId);
    // The start options: checked and reported before the start, handed to the first terminal.
    bool CheckStartOptions();
    CTermView* MakeTermView();
    bool IsDocumentOpen(const CDocument* document);

    // String groups take the port names from the process's port list while the application lives.
    CPortListNameSource m_portNames;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CShutdownSignals> m_shutdownSignals;
    CTermCommandLineInfo m_cmdInfo;
    int m_viewType = kViewTerminal;
    int m_startExitCode = 1;
    // The start options until the first terminal takes them.
    CTermStartOptions m_pendingStart;
};
