// Entry point of the kob3 program.
#include "shell/CTheApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarn"));
    QApplication::setApplicationName(QStringLiteral("Kob3"));

    CTheApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return app.GetStartExitCode();
    QApplication::exec();
    return app.ExitInstance();
}
