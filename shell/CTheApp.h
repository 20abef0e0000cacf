#pragma once
// The application object of Kob3: its templates, the main frame, start and exit.

#include "platform/framework/CWinApp.h"

#include <memory>

class CMainFrame;

class CTheApp : public CWinApp {
public:
    CTheApp();
    ~CTheApp() override;

    // Builds the main frame, starts the application timer and opens a new terminal; false
    // when the frame cannot be built.
    bool InitInstance();
    // Stores what is kept across runs; the exit code.
    int ExitInstance();

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }

private:
    std::unique_ptr<CMainFrame> m_mainFrame;
};
