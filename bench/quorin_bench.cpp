// The composer for 1 and 224 words and the S-record writer on a full image,
// all in memory. Built with the project, run by hand: build/bench/quorin_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "srecord_writer.h"
#include "stream_sequencer.h"

namespace {

WordTable table_of_words(int words)
{
    WordTable table{};
    mark_table_empty(table);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < words; ++i) {
        state = state * 1664525u + 1013904223u;
        table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 1), 0x1000u + static_cast<std::uint32_t>(i),
                                              state >> 16, state * 2654435761u};
    }
    return table;
}

void BM_ComposeStream(benchmark::State& state)
{
    const WordTable table = table_of_words(static_cast<int>(state.range(0)));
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
    compose_stream(table_of_words(MAX_WORDS), *image);
    auto text = std::make_unique<SRecordText>();
    for (auto _ : state) {
        write_srecord_image(*image, *text);
        benchmark::DoNotOptimize(text->chars.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SRECORD_FILE_BYTES));
}
BENCHMARK(BM_WriteSRecordImage);

} // namespace
