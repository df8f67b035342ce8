// The inspector's stages on a 224-word recording, all in memory: reading the
// records, the exact check, the report and word list, each export, and the
// slow walk that only a damaged recording takes. Run by hand: build/bench/inspect_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "recording.h"
#include "report.h"
#include "sample_table.h"
#include "srecord_reader.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"
#include "svf_export.h"
#include "tap_walk.h"
#include "vcd_export.h"
#include "xsvf_export.h"

namespace {

struct Sample {
    std::unique_ptr<ClockImage> image = std::make_unique<ClockImage>();
    std::string records;
    std::unique_ptr<DecodedRecording> recording = std::make_unique<DecodedRecording>();
};

const Sample& sample()
{
    static const Sample made = [] {
        Sample s;
        const WordTable table = sample_table();
        compose_stream(table, *s.image);
        auto text = std::make_unique<SRecordText>();
        write_srecord_image(*s.image, *text);
        s.records.assign(text->chars.begin(), text->chars.end());
        Fault fault{};
        check_recording(*s.image, *s.recording, fault);
        return s;
    }();
    return made;
}

void BM_ReadRecords(benchmark::State& state)
{
    auto image = std::make_unique<ClockImage>();
    Fault fault{};
    for (auto _ : state) benchmark::DoNotOptimize(read_srecord_image(sample().records.data(), sample().records.size(), *image, fault));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SRECORD_FILE_BYTES));
}
BENCHMARK(BM_ReadRecords);

void BM_CheckRecording(benchmark::State& state)
{
    auto recording = std::make_unique<DecodedRecording>();
    Fault fault{};
    for (auto _ : state) benchmark::DoNotOptimize(check_recording(*sample().image, *recording, fault));
}
BENCHMARK(BM_CheckRecording);

void BM_WalkRecording(benchmark::State& state)
{
    auto walk = std::make_unique<TapWalk>();
    for (auto _ : state) {
        walk_recording(*sample().image, *walk);
        benchmark::DoNotOptimize(walk->scan_total);
    }
}
BENCHMARK(BM_WalkRecording);

void BM_Report(benchmark::State& state)
{
    for (auto _ : state) {
        OutBuffer out;
        put_report(out, "full224.s0", *sample().recording);
        benchmark::DoNotOptimize(out.data);
        release(out);
    }
}
BENCHMARK(BM_Report);

void BM_WordList(benchmark::State& state)
{
    for (auto _ : state) {
        OutBuffer out;
        put_word_list(out, *sample().recording);
        benchmark::DoNotOptimize(out.data);
        release(out);
    }
}
BENCHMARK(BM_WordList);

// An export formatted into a buffer that is released each time, as a run does.
template <typename Export>
void export_run(benchmark::State& state, Export write)
{
    std::int64_t bytes = 0;
    for (auto _ : state) {
        OutBuffer out;
        write(out);
        bytes += static_cast<std::int64_t>(out.size);
        benchmark::DoNotOptimize(out.data);
        release(out);
    }
    state.SetBytesProcessed(bytes);
}

void BM_Svf(benchmark::State& state)
{
    export_run(state, [](OutBuffer& out) { write_svf(*sample().recording, "full224.s0", default_export_options(), out); });
}
BENCHMARK(BM_Svf);

void BM_Xsvf(benchmark::State& state)
{
    export_run(state, [](OutBuffer& out) { write_xsvf(*sample().recording, default_export_options(), out); });
}
BENCHMARK(BM_Xsvf);

void BM_Vcd(benchmark::State& state)
{
    export_run(state, [](OutBuffer& out) { write_vcd(*sample().image, out); });
}
BENCHMARK(BM_Vcd);

} // namespace
