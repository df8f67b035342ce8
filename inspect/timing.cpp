#include "timing.h"

#include <cstdio>

#include "stream_layout.h"
#include "svf_export.h"
#include "xsvf_export.h"

void format_duration(char* text, std::size_t size, std::int64_t clocks, std::uint32_t hz)
{
    const char* const units[] = {"us", "ms", "s"};
    double value = static_cast<double>(clocks) * 1e6 / hz;
    int unit = 0;
    for (;;) {
        const int decimals = value < 10 ? 3 : value < 100 ? 2 : value < 1000 ? 1 : 0;
        double scale = 1;
        for (int d = 0; d < decimals; ++d) scale *= 10;
        const double rounded = static_cast<double>(static_cast<std::int64_t>(value * scale + 0.5)) / scale;
        if (rounded >= 1000 && unit < 2) {  // shown in the next unit up
            value /= 1000;
            ++unit;
            continue;
        }
        std::snprintf(text, size, "%.*f %s", decimals, rounded, units[unit]);
        return;
    }
}

namespace {

// "1 MHz", "500 kHz", "1234 Hz": the rate as the user most likely gave it.
void format_rate(char* text, std::size_t size, std::uint32_t hz)
{
    if (hz % 1000000 == 0) std::snprintf(text, size, "%u MHz", hz / 1000000);
    else if (hz % 1000 == 0) std::snprintf(text, size, "%u kHz", hz / 1000);
    else std::snprintf(text, size, "%u Hz", hz);
}

void put_timing_line(OutBuffer& out, const char* rate, const char* what, std::int64_t clocks, std::uint32_t hz)
{
    char duration[32];
    format_duration(duration, sizeof duration, clocks, hz);
    char line[128];
    const int size = std::snprintf(line, sizeof line, "at TCK %s: %s takes %s (%lld clocks)\n", rate, what, duration,
                                   static_cast<long long>(clocks));
    put(out, line, static_cast<std::size_t>(size));
}

} // namespace

void put_tck_timing(OutBuffer& out, const DecodedRecording& recording, const ExportOptions& options)
{
    if (options.tck_hz == 0) return;
    char rate[32];
    format_rate(rate, sizeof rate, options.tck_hz);
    put_timing_line(out, rate, "the recording", CLOCK_COUNT, options.tck_hz);
    put_timing_line(out, rate, "the SVF", svf_playing_clocks(recording, options), options.tck_hz);
    put_timing_line(out, rate, "the XSVF", xsvf_playing_clocks(recording, options), options.tck_hz);
}
