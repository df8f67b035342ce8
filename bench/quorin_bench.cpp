// The composer for 1 and 224 words and the S-record writer on a full image,
// all in memory. Built with the project, run by hand: build/bench/quorin_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "sample_table.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"

namespace {

void BM_ComposeStream(benchmark::State& state)
{
    const WordTable table = sample_table(static_cast<int>(state.range(0)));
    auto image = std::make_unique<ClockImage>();
    for (auto _ : state) {
        std::memset(image->bytes.data(), 0, image->bytes.size());
        compose_stream(table, *image);
        benchmark::DoNotOptimize(image->bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * IMAGE_BYTES);
}
BENCHMARK(BM_ComposeStream)->Arg(1)->Arg(MAX_WORDS);

void BM_WriteSRecordImage(benchmark::State& state)
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(sample_table(MAX_WORDS), *image);
    auto text = std::make_unique<SRecordText>();
    for (auto _ : state) {
        write_srecord_image(*image, *text);
        benchmark::DoNotOptimize(text->chars.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SRECORD_FILE_BYTES));
}
BENCHMARK(BM_WriteSRecordImage);

} // namespace
