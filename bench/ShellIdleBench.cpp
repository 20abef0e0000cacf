// The whole program at rest: eight terminals, each on a pseudo-terminal of its own, with the
// event loop running for 10 s. Reports the share of one core the process spends as the
// counter "cpu_percent".
#include "platform/framework/CDocManager.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/settings/SettingsPaths.h"
#include "shell/CMainFrame.h"
#include "shell/CTheApp.h"
#include "tests/support/CPtyPair.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>

namespace {

constexpr int kTerminals = 8;
constexpr int kIdleMs = 10000;

// User plus system time of all the process's threads so far; only the difference between two
// readings tells what a stretch of time cost.
long CpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

void BM_EightIdleTerminals(benchmark::State& state)
{
    // Declared ahead of app, so that the pseudo-terminals are destroyed after it on every return.
    std::array<CPtyPair, kTerminals> ptys;
    CSettingsStore& settings = UserSettings();
    // Written before InitInstance, which opens the first terminal; the loop below opens the other
    // seven.
    settings.WriteString("TermView", "SymbolicLink", ptys[0].SlavePath());
    settings.WriteString("TermView", "DisplayName", ptys[0].SlavePath());
    CTheApp app;
    if (!app.InitInstance()) {
        state.SkipWithError("kob3 did not start");
        return;
    }
    CMultiDocTemplate& terminals = *app.GetDocManager().GetTemplates().front();
    // The same two keys are rewritten for each terminal, so each write has to come before the open
    // that uses it.
    for (int index = 1; index < kTerminals; ++index) {
        settings.WriteString("TermView", "SymbolicLink", ptys[index].SlavePath());
        settings.WriteString("TermView", "DisplayName", ptys[index].SlavePath());
        terminals.OpenDocumentFile({});
    }
    // A missing terminal would make the idle cost look lower than that of eight.
    if (app.GetMainFrame()->MdiArea()->subWindowList().size() != kTerminals) {
        state.SkipWithError("not every terminal opened");
        return;
    }
    double percent = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        const long before = CpuMicroseconds();
        loop.exec();
        // Microseconds over kIdleMs * 1000, times 100, shortens to a division by kIdleMs * 10:
        // 250000 us in 10 s gives 250000 / 100000 = 2.5 percent.
        percent = static_cast<double>(CpuMicroseconds() - before) / (kIdleMs * 10.0);
    }
    state.counters["cpu_percent"] = percent;
    app.GetMainFrame()->close();
    app.ExitInstance();
}

BENCHMARK(BM_EightIdleTerminals)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
