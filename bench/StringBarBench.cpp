// The string bar's share of an idle moment, with a terminal on a pseudo-terminal and its
// command center open, and the string editing sheet opening on many groups.
#include "platform/settings/SettingsPaths.h"
#include "shell/CMainFrame.h"
#include "shell/CTheApp.h"
#include "strings/CStringStores.h"
#include "strings/gui/CStringSheet.h"
#include "strings/gui/CStringsDlg.h"
#include "resources/ResourceIds.h"
#include "tests/support/CPtyPair.h"

#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// One idle update of the whole frame: every menu item, button and pane.
void BM_StringBarIdleUpdate(benchmark::State& state)
{
    CPtyPair pty;
    CSettingsStore& settings = UserSettings();
    settings.WriteString("TermView", "SymbolicLink", pty.SlavePath());
    settings.WriteString("TermView", "DisplayName", pty.SlavePath());
    CTheApp app;
    if (!app.InitInstance()) {
        state.SkipWithError("kob3 did not start");
        return;
    }
    CMainFrame* frame = app.GetMainFrame();
    if (!frame->ExecuteCommand(ResourceIds::kCmdCommandCenter)) {
        state.SkipWithError("no command center");
        return;
    }
    QCoreApplication::processEvents();
    for (auto _ : state)
        frame->UpdateCommandStates();
    frame->close();
    app.ExitInstance();
}
BENCHMARK(BM_StringBarIdleUpdate)->Unit(benchmark::kMicrosecond);

// From the dialog's construction until it shows, on this many groups.
void BM_StringSheetOpens(benchmark::State& state)
{
    CStringStores groups;
    for (int index = 0; index < state.range(0); ++index)
        groups.AddNew().SetString(5, "ATZ\\r");
    for (auto _ : state) {
        CStringsDlg dialog(groups);
        // Shown and answered by the event loop, as a user would see it open.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        dialog.DoModal();
    }
}
BENCHMARK(BM_StringSheetOpens)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
