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
struct Rate {
    std::uint32_t value;
    const char* unit;
};

Rate rate_of(std::uint32_t hz)
{
    if (hz % 1000000 == 0) return {hz / 1000000, "MHz"};
    if (hz % 1000 == 0) return {hz / 1000, "kHz"};
    return {hz, "Hz"};
}

void put_timing_line(OutBuffer& out, const char* what, std::int64_t clocks, std::uint32_t hz)
{
    char duration[32];
    format_duration(duration, sizeof duration, clocks, hz);
    const Rate rate = rate_of(hz);
    put_format(out, "at TCK %u %s: %s takes %s (%lld clocks)\n", rate.value, rate.unit, what, duration,
               static_cast<long long>(clocks));
}

} // namespace

void put_tck_timing(OutBuffer& out, const DecodedRecording& recording, const ExportOptions& options)
{
    if (options.tck_hz == 0) return;
    put_timing_line(out, "the recording", CLOCK_COUNT, options.tck_hz);
    put_timing_line(out, "the SVF", svf_playing_clocks(recording, options), options.tck_hz);
    put_timing_line(out, "the XSVF", xsvf_playing_clocks(recording, options), options.tck_hz);
}
