// The main window; it grows into the multiple-document frame with its bars.
#include "shell/CMainFrame.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Kob3"));
    resize(900, 600);
}
