// How fast a terminal takes in what a device sends: a pseudo-terminal written as fast as it
// goes into a terminal view with its hex view open, text and binary, next to a raw read of
// the same kind of pseudo-terminal; and what a 115200-baud stream costs the process.
#include "bench/RawPtyThroughput.h"
#include "bench/SteadyStream.h"
#include "platform/settings/SettingsPaths.h"
#include "terminal/CTermDoc.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "views/CHexView.h"
#include "views/CTermView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSplitter>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace {

constexpr std::size_t kBytesPerIteration = 8 << 20;

// A terminal frame's two views in a splitter, on a pseudo-terminal.
struct CTerminal {
    // With lines, the store holds that many lines of text when the measurement starts.
    explicit CTerminal(int lines = 0)
    {
        CSettingsStore& settings = UserSettings();
        settings.WriteString(CLineView::kTermViewSection, "SymbolicLink", pty.SlavePath());
        settings.WriteString(CLineView::kTermViewSection, "DisplayName", pty.SlavePath());
        doc.SetAutoDelete(false);
        doc.OnNewDocument();
        view = new CTermView;
        hex = new CHexView;
        splitter.addWidget(view);
        splitter.addWidget(hex);
        doc.AddView(view);
        doc.AddView(hex);
        splitter.resize(900, 600);
        splitter.show();
        view->OnInitialUpdate();
        hex->OnInitialUpdate();
        // After the initial update, which empties the store of a new terminal.
        const std::string line = std::string(114, 'p') + "\n";
        for (int i = 0; i < lines; ++i)
            view->OnRxData(reinterpret_cast<const unsigned char*>(line.data()),
                           static_cast<int>(line.size()));
        start = doc.GetRxByteCount();
    }
    ~CTerminal()
    {
        delete view;
        delete hex;
    }
    // Runs the event loop until the store took total bytes more than before.
    void Take(std::size_t total)
    {
        const std::uint64_t target = start + total;
        while (doc.GetRxByteCount() < target)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        start = target;
    }

    CPtyPair pty;
    CTermDoc doc;
    // The line view above the hex view, as in a terminal frame.
    QSplitter splitter{Qt::Vertical};
    CTermView* view;
    CHexView* hex;
    std::uint64_t start = 0;
};

void BM_RawPtyThroughput(benchmark::State& state)
{
    MeasureRawPtyThroughput(state, kBytesPerIteration);
}
BENCHMARK(BM_RawPtyThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument 0: text lines; 1: every byte value.
void BM_TerminalIntake(benchmark::State& state)
{
    CTerminal terminal;
    const bool binary = state.range(0) != 0;
    std::string block(kPtyWriteBlock, 0);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] =
            binary ? static_cast<char>(i) : (i % 64 == 63 ? '\n' : static_cast<char>('!' + i % 64));
    for (auto _ : state) {
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < kBytesPerIteration; sent += block.size())
                terminal.pty.MasterWrite(block.data(), block.size());
        });
        terminal.Take(kBytesPerIteration);
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    state.SetLabel(binary ? "binary" : "text");
}
BENCHMARK(BM_TerminalIntake)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// What the reader thread's callback allocates per 4096-byte block: a posted update at most,
// none while one waits. Nothing dispatches between the blocks, as while the GUI is busy.
void BM_TerminalBlockAllocations(benchmark::State& state)
{
    CTerminal terminal;
    const std::string block(kPtyWriteBlock, 'a');
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    constexpr int kBlocks = 256;
    long long allocations = 0;
    long long blocks = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        for (int i = 0; i < kBlocks; ++i)
            terminal.view->GetDataCallback()(bytes, static_cast<unsigned>(block.size()));
        allocations += AllocationCount() - before;
        blocks += kBlocks;
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(blocks * static_cast<long long>(block.size()));
    state.counters["allocations_per_block"] =
        static_cast<double>(allocations) / static_cast<double>(blocks);
}
BENCHMARK(BM_TerminalBlockAllocations)->Unit(benchmark::kMicrosecond);

// A file sent unchanged with echo on, while the device takes everything.
void BM_TerminalTransmitFile(benchmark::State& state)
{
    CTerminal terminal;
    CTempDir dir;
    const std::string path = dir.File("send.bin");
    constexpr std::size_t kFileSize = 1 << 20;
    std::ofstream(path, std::ios::binary) << std::string(kFileSize, 't');
    std::atomic<bool> stop{false};
    std::thread device([&] {
        while (!stop)
            terminal.pty.MasterRead(1 << 16, 5);
    });
    for (auto _ : state) {
        terminal.view->TransmitFileBinary(path);
        while (terminal.view->GetTransmitter().IsRunning())
            QApplication::processEvents();
    }
    stop = true;
    device.join();
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * kFileSize));
}
BENCHMARK(BM_TerminalTransmitFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: the lines the store holds already, as after a while of following. Beside it in
// the same run, bench/SteadyStreamFloorBench.cpp: what the same stream costs a bare reader,
// and a window that repaints as often with nothing but a fill.
void BM_Terminal115200Baud(benchmark::State& state)
{
    CTerminal terminal(static_cast<int>(state.range(0)));
    const std::string chunk = std::string(kSteadyBytesPerTick - 1, 'u') + "\n";
    CSteadyStreamMeter meter;
    for (auto _ : state) {
        meter.RunDevice([&] { terminal.pty.MasterWrite(chunk.data(), chunk.size()); });
        terminal.Take(kSteadyTicks * kSteadyBytesPerTick);
        meter.End();
    }
    state.counters["cpu_percent_of_core"] = meter.PercentOfCore();
}
BENCHMARK(BM_Terminal115200Baud)
    ->Arg(0)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
