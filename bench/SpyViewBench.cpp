// How fast a spy window takes in a link: two pseudo-terminals written as fast as they go at
// once into one spy view with its hex view open, next to the serial reader alone on one
// pseudo-terminal and two serial readers at once, in the same run. Each port should reach at
// least 80% of the reader alone.
#include "bench/RawPtyThroughput.h"
#include "bench/SerialReaderBench.h"
#include "platform/settings/SettingsPaths.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CPtyPair.h"
#include "views/CHexView.h"
#include "views/CSpyView.h"

#include <QApplication>
#include <QEventLoop>
#include <QSplitter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace {

constexpr std::size_t kBytesPerPort = 8 << 20;

void BM_SerialReaderThroughput(benchmark::State& state)
{
    MeasureSerialReaderThroughput(state);
}
BENCHMARK(BM_SerialReaderThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// Two serial readers at once, each into its own counting sink: what two pseudo-terminals
// carry side by side without a view, to tell the spy's own cost from the kernel's.
void BM_TwoSerialReadersThroughput(benchmark::State& state)
{
    CBenchPort ports[2];
    if (!ports[0].Open() || !ports[1].Open()) {
        state.SkipWithError("a port did not open");
        return;
    }
    for (auto _ : state) {
        std::thread writers[2];
        for (int port = 0; port < 2; ++port) {
            CCountingSink& sink = ports[port].sink;
            sink.Expect(sink.m_received + kSerialBytesPerIteration);
            writers[port] = StartPtyWriter(ports[port].pty, kSerialBytesPerIteration);
        }
        for (int port = 0; port < 2; ++port) {
            ports[port].sink.m_done.Wait(60000);
            writers[port].join();
        }
    }
    // Per port, as BM_SpyTwoPortIngest counts.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * kSerialBytesPerIteration));
}
BENCHMARK(BM_TwoSerialReadersThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// A spy frame's two views in a splitter, on two pseudo-terminals.
struct CSpy {
    CSpy()
    {
        CSettingsStore& settings = UserSettings();
        settings.WriteInt(CSpyView::kSection, "OffLine", 0);
        const std::string_view sections[] = {CSpyView::kFirstPortSection,
                                             CSpyView::kSecondPortSection};
        for (int port = 0; port < 2; ++port) {
            settings.WriteString(sections[port], "SymbolicLink", ptys[port].SlavePath());
            settings.WriteString(sections[port], "DisplayName", ptys[port].SlavePath());
        }
        doc.SetAutoDelete(false);
        doc.SetWritesStringsBack(false);
        doc.OnNewDocument();
        view = new CSpyView;
        hex = new CHexView;
        splitter.addWidget(view);
        splitter.addWidget(hex);
        doc.AddView(view);
        doc.AddView(hex);
        splitter.resize(900, 600);
        splitter.show();
        view->OnInitialUpdate();
        hex->OnInitialUpdate();
    }
    ~CSpy()
    {
        delete view;
        delete hex;
    }

    CPtyPair ptys[2];
    CTermDoc doc;
    QSplitter splitter;
    CSpyView* view;
    CHexView* hex;
};

void BM_SpyTwoPortIngest(benchmark::State& state)
{
    CSpy spy;
    if (!spy.view->IsConfigured()) {
        state.SkipWithError("the ports did not open");
        return;
    }
    std::uint64_t received = 0;
    std::uint64_t transmitted = 0;
    // The event loop sleeps between events as the program's does; the tick bounds each sleep.
    QTimer tick;
    tick.start(10);
    for (auto _ : state) {
        received += kBytesPerPort;
        transmitted += kBytesPerPort;
        std::thread first = StartPtyWriter(spy.ptys[0], kBytesPerPort, 'r');
        std::thread second = StartPtyWriter(spy.ptys[1], kBytesPerPort, 't');
        while (spy.doc.GetRxByteCount() < received || spy.doc.GetTxByteCount() < transmitted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        first.join();
        second.join();
    }
    // Nothing lost, nothing counted twice.
    if (spy.doc.GetRxByteCount() != received || spy.doc.GetTxByteCount() != transmitted)
        state.SkipWithError("a port's byte count differs from what was written");
    // Per port: both ports carried this much in the measured time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesPerPort));
}
BENCHMARK(BM_SpyTwoPortIngest)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
