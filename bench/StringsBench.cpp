// Cost of reading string files: a large file must read in time proportional to its size.
#include "strings/CStringStores.h"
#include "tests/support/CTempDir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A file of the given number of groups, each with a title, a port and a few strings.
void WriteSampleFile(const std::string& path, int groups)
{
    CStringStores set;
    set.RemoveAll();
    for (int g = 0; g < groups; ++g) {
        auto group = std::make_unique<CStringStore>();
        group->SetTitle("Group " + std::to_string(g));
        group->SetPort("ttyUSB0");
        for (int i = CStringStore::kFirstUserString; i < 8; ++i) {
            group->SetString(i, "AT+CMD" + std::to_string(i) + "\\r");
            group->SetLabel(i, "Command " + std::to_string(i));
        }
        set.Add(std::move(group));
    }
    set.Normalize();
    set.WriteFile(path, CStringStores::EWriteMode::AllGroups);
}

void BM_StringFileRead(benchmark::State& state)
{
    const CTempDir dir;
    const std::string path = dir.File("strings.kos");
    WriteSampleFile(path, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStringStores set;
        if (!set.ReadFile(path)) {
            state.SkipWithError(set.GetFileError().c_str());
            break;
        }
        benchmark::DoNotOptimize(set.GetCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StringFileRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
