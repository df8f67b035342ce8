#include "chain.h"

#include "bit_words.h"
#include "recording.h"
#include "stream_layout.h"

namespace {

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

std::int32_t chain_ir_length(const Chain& chain)
{
    std::int32_t length = 0;
    for (int d = 0; d < chain.device_count; ++d) length += chain.ir_lengths[static_cast<std::size_t>(d)];
    return length;
}

std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length)
{
    return chain.device_count - 1 + target_dr_length;
}

void expect_level(ScanVector& scan, std::int32_t at, bool level)
{
    if (level) set_bit(scan.tdo, at);
    set_bit(scan.mask, at);
}

void expect_capture(ScanVector& scan, std::int32_t at, std::int32_t bits)
{
    expect_level(scan, at, true);
    if (bits > 1) expect_level(scan, at + 1, false);
}

void expect_check_levels(ScanVector& scan, std::int32_t from)
{
    for (std::int32_t k = 0; k < CHECK_BITS; ++k) expect_level(scan, from + k, (CHECK_PATTERN >> k & 1) != 0);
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
        if (shift != 0) scan.tdi[index + 1] |= word >> (64 - shift);
    }
    scan.length += count;
}

ChainScan chain_scan(const Chain& chain, bool instruction, const std::uint64_t* levels, std::int32_t length,
                     ScanChecks checks)
{
    ChainScan scan{};
    ScanVector& whole = scan.whole;
    if (checks.known_levels) append_levels(whole, &CHECK_PATTERN, CHECK_BITS);
    // What the registers captured leaves first, the register nearest TDO
    // first, while the scan's own levels take their places.
    std::int32_t captured = 0;
    for (int d = chain.device_count - 1; d >= 0; --d) {
        const bool target = d == chain.target;
        const std::int32_t bits = target ? length : instruction ? chain.ir_lengths[static_cast<std::size_t>(d)] : 1;
        if (target) scan.target_at = whole.length;
        append_levels(whole, target ? levels : instruction ? ALL_ONES : &ZERO, bits);
        if (instruction && checks.captures) expect_capture(whole, captured, bits);
        captured += bits;
    }
    if (checks.known_levels) expect_check_levels(whole, captured);
    return scan;
}

ScanVector scan_slice(const ScanVector& scan, std::int32_t from, std::int32_t length)
{
    ScanVector slice{};
    slice.length = length;
    const auto words = [&](const std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits,
                           std::array<std::uint64_t, SCAN_VECTOR_WORDS>& into) {
        for (std::size_t w = 0; 64 * static_cast<std::int32_t>(w) < length; ++w) {
            const std::int32_t k = 64 * static_cast<std::int32_t>(w);
            const auto index = static_cast<std::size_t>((from + k) / 64);
            const int shift = (from + k) % 64;
            std::uint64_t word = bits[index] >> shift;
            if (shift != 0) word |= bits[index + 1] << (64 - shift);
            if (length - k < 64) word &= (std::uint64_t{1} << (length - k)) - 1;
            into[w] = word;
        }
    };
    words(scan.tdi, slice.tdi);
    words(scan.tdo, slice.tdo);
    words(scan.mask, slice.mask);
    return slice;
}

std::int64_t playing_clocks(const DecodedRecording& recording, const Chain& chain, ScanExtraBits extra_bits)
{
    std::int64_t clocks = PLAYER_RESET_CLOCKS + PLAYER_RESET_TO_IDLE_CLOCKS + PLAYER_RESET_CLOCKS;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        if (is_instruction(scan.role))
            clocks += chain_ir_length(chain) + extra_bits.instruction + PLAYER_IR_SCAN_EXTRA_CLOCKS;
        else
            clocks += chain_dr_length(chain, scan.length) + extra_bits.data + PLAYER_DR_SCAN_EXTRA_CLOCKS;
    }
    return clocks;
}
