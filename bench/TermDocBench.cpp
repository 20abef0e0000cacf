// Cost of recording received blocks through the terminal document, as a reader thread does, and
// sent strings, as the user-interface thread does; compare with BM_DataBagAddUnits of
// bench_terminal for what the document adds to the store.
#include "terminal/CTermDoc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Received text with a CR LF every 64 bytes, the same traffic as bench_terminal's.
std::vector<unsigned char> TrafficBytes(std::size_t size)
{
    std::vector<unsigned char> block(size);
    for (std::size_t k = 0; k < size; ++k) {
        switch (k % 64) {
        case 62: block[k] = 0x0D; break;
        case 63: block[k] = 0x0A; break;
        default: block[k] = static_cast<unsigned char>(0x20 + k % 90);
        }
    }
    return block;
}

// Long runs pass the store's limits, so trimming is included in the figure.
void BM_TermDocRecordRxBlock(benchmark::State& state)
{
    CTermDoc doc;
    doc.OnNewDocument();
    const std::vector<unsigned char> block = TrafficBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        doc.RecordRxBlock(block.data(), static_cast<int>(block.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TermDocRecordRxBlock)->Arg(64)->Arg(4096);

// A sent string with local echo: one hold of the store's lock for the whole string. No view is
// attached, so the figure is the recording alone.
void BM_TermDocRecordTx(benchmark::State& state)
{
    CTermDoc doc;
    doc.OnNewDocument();
    const std::vector<unsigned char> text = TrafficBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        doc.RecordTx(text.data(), static_cast<int>(text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TermDocRecordTx)->Arg(64)->Arg(4096);

} // namespace
