// Cost of the event primitives the reader threads are built on.
#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EventSetReset(benchmark::State& state)
{
    CEvent event;
    for (auto _ : state) {
        event.Set();
        event.Reset();
    }
}
BENCHMARK(BM_EventSetReset);

// A reader-style wait on {stop, restart, device} where the last one is ready.
void BM_WaitForAnyReady(benchmark::State& state)
{
    CEvent stop, restart, data;
    data.Set();
    const CWaitItem items[] = {CWaitItem::Of(stop), CWaitItem::Of(restart), CWaitItem::Of(data)};
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForAny(items, 0));
}
BENCHMARK(BM_WaitForAnyReady);

} // namespace

BENCHMARK_MAIN();
