// The main of the benchmarks that draw views and dialogs: an offscreen application (unless the
// caller chose a platform) and settings in a temporary folder, never the user's own.
#include "tests/support/TestSettings.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    // Never the user's session bus: the benchmarks that need one start a private one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
