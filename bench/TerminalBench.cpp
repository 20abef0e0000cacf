// Cost of recording into the data store, reading lines back, escape translation and the
// terminal log file.
#include "terminal/CTermDataBag.h"
#include "terminal/CTimeIndex.h"
#include "terminal/TermLogFile.h"
#include "util/EscapeTranslation.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Received text with a CR LF every 64 units, as a chatty device sends it.
TermUnit TrafficUnit(std::uint32_t k)
{
    switch (k % 64) {
    case 62: return DIR_RX | 0x0D;
    case 63: return DIR_RX | 0x0A;
    default: return DIR_RX | (0x20 + k % 90);
    }
}

std::vector<TermUnit> TrafficBlock(std::size_t size)
{
    std::vector<TermUnit> block(size);
    for (std::uint32_t k = 0; k < size; ++k)
        block[k] = TrafficUnit(k);
    return block;
}

// One unit per call; long runs pass both limits, so trimming is included in the figure.
void BM_DataBagAddUnit(benchmark::State& state)
{
    CTermDataBag bag;
    const std::vector<TermUnit> traffic = TrafficBlock(4096);
    std::uint32_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bag.AddUnit(traffic[k++ % 4096]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataBagAddUnit);

// Blocks as the reader thread records them.
void BM_DataBagAddUnits(benchmark::State& state)
{
    CTermDataBag bag;
    const std::vector<TermUnit> block = TrafficBlock(state.range(0));
    for (auto _ : state)
        bag.AddUnits(block.data(), static_cast<std::uint32_t>(block.size()));
    state.SetItemsProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_DataBagAddUnits)->Arg(64)->Arg(4096);

// The longest line a view asks for.
// One block's entry in the arrival-time index, in a full ring as in a long session: the
// entry alone (goal: under 20 ns), and with the monotonic clock read as the recorders do.
void BM_TimeIndexRecord(benchmark::State& state)
{
    const bool withClock = state.range(0) != 0;
    CTimeIndex index;
    std::uint64_t position = 0;
    for (std::size_t i = 0; i < CTimeIndex::kDefaultCapacity; ++i)
        index.OnBlock(position += 64);
    std::int64_t time = CTimeIndex::NowNs();
    for (auto _ : state) {
        if (withClock) {
            index.OnBlock(position += 64);
        } else {
            index.Record(position += 64, time += 1000);
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(index.GetCount());
}
BENCHMARK(BM_TimeIndexRecord)->ArgName("clock")->Arg(0)->Arg(1);

void BM_DataBagGetLine(benchmark::State& state)
{
    CTermDataBag bag;
    const std::vector<TermUnit> line(5000, DIR_RX | 'x');
    bag.AddUnits(line.data(), static_cast<std::uint32_t>(line.size()));
    bag.AddUnit(DIR_RX | 0x0D);
    std::vector<TermUnit> buffer(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(bag.GetLine(0, buffer.data(), 5000));
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_DataBagGetLine);

// Command text with an escape every seven characters (second argument 1), or plain text with
// one CR LF escape per line (0).
std::string CommandText(std::size_t size, bool dense)
{
    const char* line = dense ? "AT+CFG=1,2,3\\r\\nSET \\x1B[0m\\t\\033 "
                             : "AT+CONFIGURE=1,2,3,4,5,6,7,8,9 SET MODE TO THE DEFAULT VALUE\\r\\n";
    std::string text;
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

void BM_EscapeTranslate(benchmark::State& state)
{
    const std::string text = CommandText(state.range(0), state.range(1) != 0);
    std::vector<unsigned char> output(text.size() + 11);
    for (auto _ : state) {
        std::size_t count = text.size() + 10;
        benchmark::DoNotOptimize(TranslateEscapes(text, output.data(), count));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EscapeTranslate)->Args({4096, 1})->Args({4096, 0});

void BM_Memcpy(benchmark::State& state)
{
    const std::string text = CommandText(state.range(0), state.range(1) != 0);
    std::vector<unsigned char> output(text.size() + 11);
    for (auto _ : state) {
        std::memcpy(output.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Memcpy)->Args({4096, 1});

std::string BenchFilePath()
{
    return (std::filesystem::temp_directory_path() /
            ("kob3-bench-" + std::to_string(::getpid()) + ".kob"))
        .string();
}

void FillToTheLimit(CTermDataBag& bag)
{
    const std::vector<TermUnit> units = TrafficBlock(CTermDataBag::MAX_UNITS);
    bag.AddUnits(units.data(), CTermDataBag::MAX_UNITS);
}

void BM_LogFileSave(benchmark::State& state)
{
    CTermDataBag bag;
    FillToTheLimit(bag);
    const std::string path = BenchFilePath();
    for (auto _ : state) {
        if (!SaveTermLogFile(bag, path).Succeeded())
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * CTermDataBag::MAX_UNITS);
}
BENCHMARK(BM_LogFileSave)->Unit(benchmark::kMillisecond);

void BM_LogFileLoad(benchmark::State& state)
{
    const std::string path = BenchFilePath();
    {
        CTermDataBag full;
        FillToTheLimit(full);
        if (!SaveTermLogFile(full, path).Succeeded())
            state.SkipWithError("save failed");
    }
    CTermDataBag bag;
    for (auto _ : state) {
        if (!LoadTermLogFile(bag, path).Succeeded() ||
            bag.GetUnitCount() != CTermDataBag::MAX_UNITS)
            state.SkipWithError("load failed");
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * CTermDataBag::MAX_UNITS);
}
BENCHMARK(BM_LogFileLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
