#include "chain.h"


#include "recording.h"
#include "stream_layout.h"

namespace {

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

std::int64_t playing_clocks(const DecodedRecording& recording, const Chain& chain, std::int32_t data_scan_extra_bits)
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

