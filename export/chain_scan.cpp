#include "chain_scan.h"

namespace {

constexpr std::uint64_t ALL_ONES[(MAX_IR_LENGTH + 63) / 64] = {~std::uint64_t{0}};
constexpr std::uint64_t ZERO = 0;

} // namespace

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
