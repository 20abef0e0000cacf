#pragma once
// The application object of Kob3: its templates, the main frame, start and exit.

#include "platform/framework/CWinApp.h"
#include "shell/CPortListNameSource.h"

#include <memory>

class CMainFrame;
class CShutdownSignals;

class CTheApp : public CWinApp {
public:
    CTheApp();
    ~CTheApp() override;

    // Builds the main frame, starts the application timer and opens a new terminal; false
    // when the frame cannot be built. SIGTERM, SIGHUP and the end of the desktop session
    // close the main frame as the user would.
    bool InitInstance();
    // Stores what is kept across runs; the exit code, 1 when the settings could not be
    // written (the user is told why).
    int ExitInstance();

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }

private:
    // String groups take the port names from the process's port list while the application lives.
    CPortListNameSource m_portNames;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CShutdownSignals> m_shutdownSignals;
};
