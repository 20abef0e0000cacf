// What a steady 115200-baud stream costs below the terminal, measured as BM_Terminal115200Baud
// measures the terminal: a bare reader thread that only takes the bytes out of the
// pseudo-terminal, and a window of the benchmark's size that changes as often as the views
// update while following (every 40 ms) and as much, with nothing but fills: the upper half
// scrolls by the 2.5 lines of text that arrive meanwhile, the lower half is new as a whole
// (18 rows of hex dump arrive, 17 show). The two add up to what any terminal on this machine
// spends before it records or draws a byte.
#include "bench/SteadyStream.h"
#include "tests/support/CPtyPair.h"
#include "views/CLineView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

void BM_FloorPtyReader115200Baud(benchmark::State& state)
{
    CPtyPair pty;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buffer[4096];
        pollfd slave{pty.SlaveFd(), POLLIN, 0};
        while (!stop)
            if (::poll(&slave, 1, 50) > 0 && ::read(pty.SlaveFd(), buffer, sizeof buffer) < 0)
                break;
    });
    const std::string chunk(kSteadyBytesPerTick, 'u');
    CSteadyStreamMeter meter;
    for (auto _ : state) {
        meter.RunDevice([&] { pty.MasterWrite(chunk.data(), chunk.size()); });
        meter.End();
    }
    stop = true;
    reader.join();
    state.counters["cpu_percent_of_core"] = meter.PercentOfCore();
}
BENCHMARK(BM_FloorPtyReader115200Baud)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 2.5 lines of the views' 16-pixel lines.
constexpr int kScrolledPixels = 40;

class CFilledPane : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
    }
};

void BM_FloorWindowRepaint25Hz(benchmark::State& state)
{
    QSplitter splitter(Qt::Vertical);
    for (int i = 0; i < 2; ++i) {
        auto* pane = new CFilledPane;
        pane->setAttribute(Qt::WA_OpaquePaintEvent);
        splitter.addWidget(pane);
    }
    splitter.resize(900, 600);
    splitter.show();
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        splitter.widget(0)->scroll(0, -kScrolledPixels);
        splitter.widget(1)->update();
    });
    frames.start(CLineView::kMinUpdateIntervalMs);
    CSteadyStreamMeter meter;
    for (auto _ : state) {
        meter.RunDevice([] {});
        meter.End();
    }
    state.counters["cpu_percent_of_core"] = meter.PercentOfCore();
}
BENCHMARK(BM_FloorWindowRepaint25Hz)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
