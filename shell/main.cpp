// Entry point of the kob3 program.
#include "shell/CTheApp.h"

#include "shell/CMainFrame.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarn"));
    QApplication::setApplicationName(QStringLiteral("Kob3"));

    CTheApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return app.GetStartExitCode();
    // The start-up benchmark measures one start and needs no more.
    if (std::getenv("KOB3_BENCH_STARTUP"))
        QTimer::singleShot(0, app.GetMainFrame(), [&app] { app.GetMainFrame()->close(); });
    QApplication::exec();
    return app.ExitInstance();
}
