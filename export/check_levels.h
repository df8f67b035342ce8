// The known levels a checked scan shifts ahead of its own and expects back
// at TDO.
#pragma once

#include <cstdint>

// The known levels a checked scan shifts ahead of the chain's own, first
// shifted in bit 0. They leave at TDO only once they have passed every
// register of the chain, so they come back where expected only through a
// chain of the length the export was made for.
constexpr std::int32_t CHECK_BITS = 8;
constexpr std::uint64_t CHECK_PATTERN = 0x35;

// Both levels, so that a TDO stuck at either fails; and no shift of the
// pattern by 1 to CHECK_BITS - 1 clocks agrees with it where the two
// overlap, so that a chain a few bits longer or shorter fails whatever the
// other bits are.
constexpr bool check_pattern_is_unique()
{
    constexpr std::uint64_t all = (std::uint64_t{1} << CHECK_BITS) - 1;
    if (CHECK_PATTERN == 0 || CHECK_PATTERN == all) return false;
    for (int shift = 1; shift < CHECK_BITS; ++shift) {
        const std::uint64_t overlap = all >> shift;
        if (((CHECK_PATTERN >> shift) & overlap) == (CHECK_PATTERN & overlap)) return false;
    }
    return true;
}
static_assert(check_pattern_is_unique(), "the check levels match no shift of themselves");
