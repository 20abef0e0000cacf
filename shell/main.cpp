// Entry point of the kob3 program.
#include "shell/CMainFrame.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarn"));
    QApplication::setApplicationName(QStringLiteral("Kob3"));

    CMainFrame mainFrame;
    mainFrame.show();
    return QApplication::exec();
}
