#include "chain.h"

#include <cstdio>
#include <cstring>

#include "recording.h"
#include "stream_layout.h"
#include "svf_export.h"
#include "xsvf_export.h"

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of digits [begin, end), or `cap` + 1 once it passes
// `cap`, so that no number of digits can overflow.
std::uint64_t capped_decimal(const char* begin, const char* end, std::uint64_t cap)
{
    std::uint64_t value = 0;
    for (const char* c = begin; c < end; ++c) {
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > cap) return cap + 1;
    }
    return value;
}

bool all_digits(const char* begin, const char* end)
{
    if (begin == end) return false;
    for (const char* c = begin; c < end; ++c)
        if (!is_digit(*c)) return false;
    return true;
}

// One device's register in a scan: `length` levels of `tdi` and, when
// `check`, the instruction capture expected at its two lowest bits.
void append_register(ScanVector& scan, const std::uint64_t* tdi, std::int32_t length, bool check)
{
    const std::int32_t at = scan.length;
    append_levels(scan, tdi, length);
    if (!check) return;
    set_vector_bit(scan.tdo, at);  // bit 0 captures 1
    set_vector_bit(scan.mask, at);
    if (length > 1) set_vector_bit(scan.mask, at + 1);  // bit 1 captures 0
}

constexpr std::uint64_t ALL_ONES[(MAX_IR_LENGTH + 63) / 64] = {~std::uint64_t{0}};
constexpr std::uint64_t ZERO = 0;

} // namespace

Chain target_alone()
{
    Chain chain{};
    chain.device_count = 1;
    chain.target = 0;
    chain.ir_lengths[0] = INSTRUCTION_LENGTH;
    return chain;
}

ExportOptions default_export_options() { return {target_alone(), true, 0}; }

bool parse_chain(const char* text, Chain& chain, Message& why)
{
    Chain parsed{};
    parsed.target = -1;
    if (*text == '\0') {
        set_message(why, "--chain \"\": an empty list; give the devices from TDI, T for the target, as in 8,T,5");
        return false;
    }
    const char* entry = text;
    for (;;) {
        const char* end = std::strchr(entry, ',');
        if (end == nullptr) end = entry + std::strlen(entry);
        const int device = parsed.device_count + 1;  // counted from TDI, as users number them
        const int size = static_cast<int>(end - entry);
        if (parsed.device_count == MAX_CHAIN_DEVICES) {
            set_message(why, "--chain %s: more than %d devices", text, MAX_CHAIN_DEVICES);
            return false;
        }
        if (size == 0) {
            set_message(why, "--chain %s: device %d is an empty entry", text, device);
            return false;
        }
        std::int32_t length = 0;
        if (size == 1 && (*entry == 'T' || *entry == 't')) {
            if (parsed.target >= 0) {
                set_message(why, "--chain %s: two Ts (devices %d and %d); exactly one device is the target", text,
                            parsed.target + 1, device);
                return false;
            }
            parsed.target = parsed.device_count;
            length = INSTRUCTION_LENGTH;
        } else if (all_digits(entry, end)) {
            const std::uint64_t value = capped_decimal(entry, end, MAX_IR_LENGTH);
            if (value == 0) {
                set_message(why, "--chain %s: device %d has a zero-length instruction register", text, device);
                return false;
            }
            if (value > MAX_IR_LENGTH) {
                set_message(why, "--chain %s: device %d has an instruction register of %.*s bits, more than %d",
                            text, device, size, entry, MAX_IR_LENGTH);
                return false;
            }
            length = static_cast<std::int32_t>(value);
        } else {
            set_message(why, "--chain %s: device %d, \"%.*s\", is neither T nor an instruction-register length",
                        text, device, size, entry);
            return false;
        }
        parsed.ir_lengths[static_cast<std::size_t>(parsed.device_count++)] = length;
        if (*end == '\0') break;
        entry = end + 1;
    }
    if (parsed.target < 0) {
        set_message(why, "--chain %s: no T marks the target", text);
        return false;
    }
    chain = parsed;
    return true;
}

bool parse_tck(const char* text, std::uint32_t& hz, Message& why)
{
    constexpr std::uint64_t MAX_HZ = 0xFFFFFFFFu;
    const char* end = text;
    while (is_digit(*end)) ++end;
    std::uint64_t scale = 1;
    if (*end == 'k' || *end == 'K') scale = 1000;
    if (*end == 'M') scale = 1000000;
    const bool suffixed = scale != 1;
    if (end == text || end[suffixed ? 1 : 0] != '\0') {
        set_message(why, "--tck %s: not a frequency; give hertz as 1000000, 1M or 500k", text);
        return false;
    }
    const std::uint64_t value = capped_decimal(text, end, MAX_HZ) * scale;
    if (value == 0) {
        set_message(why, "--tck %s: TCK cannot be 0 Hz", text);
        return false;
    }
    if (value > MAX_HZ) {
        set_message(why, "--tck %s: more than %llu Hz", text, static_cast<unsigned long long>(MAX_HZ));
        return false;
    }
    hz = static_cast<std::uint32_t>(value);
    return true;
}

ChainSides chain_sides(const Chain& chain)
{
    ChainSides sides{chain.device_count - chain.target - 1, chain.target, 0, 0};
    for (int d = 0; d < chain.device_count; ++d) {
        const std::int32_t length = chain.ir_lengths[static_cast<std::size_t>(d)];
        if (d < chain.target) sides.ir_bits_behind += length;
        if (d > chain.target) sides.ir_bits_ahead += length;
    }
    return sides;
}

std::int32_t chain_ir_length(const Chain& chain)
{
    const ChainSides sides = chain_sides(chain);
    return sides.ir_bits_ahead + chain.ir_lengths[static_cast<std::size_t>(chain.target)] + sides.ir_bits_behind;
}

std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length)
{
    return chain.device_count - 1 + target_dr_length;
}

void append_levels(ScanVector& scan, const std::uint64_t* levels, std::int32_t count)
{
    // Whole words where the vector's end lies on a word boundary, else each
    // word split across two; bits beyond `count` are cleared.
    for (std::int32_t k = 0; k < count; k += 64) {
        std::uint64_t word = levels[k / 64];
        if (count - k < 64) word &= (std::uint64_t{1} << (count - k)) - 1;
        const std::int32_t at = scan.length + k;
        const auto index = static_cast<std::size_t>(at / 64);
        const int shift = at % 64;
        scan.tdi[index] |= word << shift;
        if (shift != 0 && index + 1 < scan.tdi.size()) scan.tdi[index + 1] |= word >> (64 - shift);
    }
    scan.length += count;
}

void append_vector(ScanVector& scan, const ScanVector& part)
{
    const std::int32_t at = scan.length;
    append_levels(scan, part.tdi.data(), part.length);
    for (std::int32_t k = 0; k < part.length; ++k) {
        if (vector_bit(part.tdo, k)) set_vector_bit(scan.tdo, at + k);
        if (vector_bit(part.mask, k)) set_vector_bit(scan.mask, at + k);
    }
}

ScanVector ir_padding(const Chain& chain, bool ahead, bool check)
{
    ScanVector scan{};
    const int first = ahead ? chain.device_count - 1 : chain.target - 1;
    const int last = ahead ? chain.target + 1 : 0;
    for (int d = first; d >= last; --d)
        append_register(scan, ALL_ONES, chain.ir_lengths[static_cast<std::size_t>(d)], check);
    return scan;
}

ScanVector dr_padding(const Chain& chain, bool ahead)
{
    const ChainSides sides = chain_sides(chain);
    ScanVector scan{};
    const std::int32_t devices = ahead ? sides.devices_ahead : sides.devices_behind;
    for (std::int32_t d = 0; d < devices; ++d) append_levels(scan, &ZERO, 1);
    return scan;
}

ScanVector target_instruction(const std::uint64_t* levels, std::int32_t length, bool check)
{
    ScanVector scan{};
    append_register(scan, levels, length, check);
    return scan;
}

namespace {

// "1 MHz", "500 kHz", "1234 Hz": the rate as the user most likely gave it.
void format_rate(char* text, std::size_t size, std::uint32_t hz)
{
    if (hz % 1000000 == 0) std::snprintf(text, size, "%u MHz", hz / 1000000);
    else if (hz % 1000 == 0) std::snprintf(text, size, "%u kHz", hz / 1000);
    else std::snprintf(text, size, "%u Hz", hz);
}

// Four significant digits in s, ms or us: 131.1 ms, 2.621 ms, 1311 s.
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

std::int64_t playing_clocks(const Recording& recording, const Chain& chain, std::int32_t data_scan_extra_bits)
{
    std::int64_t clocks = PLAYER_RESET_CLOCKS + PLAYER_RESET_TO_IDLE_CLOCKS + PLAYER_RESET_CLOCKS;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        if (is_instruction(scan.role))
            clocks += chain_ir_length(chain) + PLAYER_IR_SCAN_EXTRA_CLOCKS;
        else
            clocks += chain_dr_length(chain, scan.length) + data_scan_extra_bits + PLAYER_DR_SCAN_EXTRA_CLOCKS;
    }
    return clocks;
}

void put_tck_timing(OutBuffer& out, const Recording& recording, const ExportOptions& options)
{
    if (options.tck_hz == 0) return;
    char rate[32];
    format_rate(rate, sizeof rate, options.tck_hz);
    put_timing_line(out, rate, "the recording", CLOCK_COUNT, options.tck_hz);
    put_timing_line(out, rate, "the SVF", svf_playing_clocks(recording, options), options.tck_hz);
    put_timing_line(out, rate, "the XSVF", xsvf_playing_clocks(recording, options), options.tck_hz);
}
