// Lending a terminal's port over a private session bus: the time from a query to its reply,
// and the idle channel's CPU time.
#include "IdleCpu.h"

#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CPrivateBus.h"
#include "tests/support/CPtyPair.h"
#include "util/CInterProcCommPortBorrow.h"
#include "views/CLineView.h"
#include "views/CTermView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// A main frame with one terminal on a pty pair, on its own bus (or on none).
struct CLender {
    std::unique_ptr<CPrivateBus> m_pBus;
    CPtyPair m_pty;
    CTermDoc m_doc;
    std::unique_ptr<CMainFrame> m_pFrame = std::make_unique<CMainFrame>();
    CTermView* m_pView = nullptr;

    explicit CLender(bool withBus = true)
        : m_pBus(withBus ? std::make_unique<CPrivateBus>() : nullptr)
    {
        CSettingsStore& settings = UserSettings();
        settings.DeleteSection(CLineView::kTermViewSection);
        settings.WriteString(CLineView::kTermViewSection, "SymbolicLink", m_pty.SlavePath());
        settings.WriteString(CLineView::kTermViewSection, "DisplayName", m_pty.SlavePath());
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
        m_pFrame->Create();
        m_pView = new CTermView(m_pFrame.get());
        m_doc.AddView(m_pView);
        m_pView->OnInitialUpdate();
    }
    ~CLender() { m_pFrame.reset(); }
    int State() const { return m_pView->GetPortMan().GetState(); }
};

// Runs the event loop until the condition holds; false after the bound.
template <typename TCondition>
bool Spin(TCondition condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_BorrowRoundTrip(benchmark::State& state)
{
    CLender lender;
    CInterProcCommPortBorrow borrower;
    std::uint64_t replied = 0;
    borrower.ListenForReplies(
        [&](const std::string&, std::uint64_t, std::uint64_t value) { replied = value; });
    std::uint64_t value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        borrower.WritePortName(lender.m_pty.SlavePath());
        borrower.PostQuery(1, ++value);
        if (!Spin([&] { return replied == value; })) {
            state.SkipWithError("no reply");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        borrower.WritePortName(lender.m_pty.SlavePath());
        borrower.PostReturn();
        if (!Spin([&] { return lender.State() == PS_OPEN; })) {
            state.SkipWithError("the port did not come back");
            break;
        }
    }
}
BENCHMARK(BM_BorrowRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument 1: on a bus; 0: without one, the terminal's own idle cost for comparison.
void BM_BorrowChannelIdle(benchmark::State& state)
{
    CLender lender(state.range(0) != 0);
    MeasureIdleCpu(state);
}
BENCHMARK(BM_BorrowChannelIdle)->Arg(1)->Arg(0)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace
