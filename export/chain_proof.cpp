#include "chain_proof.h"

#include <algorithm>
#include <array>

#include "player_clocks.h"

namespace {

// Levels for the longest proof: the fill of the longest chain.
constexpr std::size_t LEVEL_WORDS = (SCAN_VECTOR_BITS + 63) / 64;

constexpr std::array<std::uint64_t, LEVEL_WORDS> all_ones()
{
    std::array<std::uint64_t, LEVEL_WORDS> words{};
    for (std::uint64_t& word : words) word = ~std::uint64_t{0};
    return words;
}

constexpr std::array<std::uint64_t, LEVEL_WORDS> ONES = all_ones();
constexpr std::array<std::uint64_t, LEVEL_WORDS> ZEROS{};
static_assert(BYPASS_FILL_BITS + CHECK_BITS <= SCAN_VECTOR_BITS, "the proof of a short chain fits a scan vector");

} // namespace

ScanVector bypass_instruction_proof(const Chain& chain, bool checked)
{
    const std::int32_t length = chain_ir_length(chain);
    const std::int32_t fill = std::max(length, BYPASS_FILL_BITS);
    ScanVector scan{};
    if (checked) append_levels(scan, &CHECK_PATTERN, CHECK_BITS);
    append_levels(scan, ONES.data(), fill);
    if (!checked) return scan;
    // The register nearest TDO shifts out first.
    std::int32_t at = 0;
    for (int d = chain.device_count - 1; d >= 0; --d) {
        const std::int32_t bits = chain.ir_lengths[static_cast<std::size_t>(d)];
        expect_capture(scan, at, bits);
        at += bits;
    }
    expect_check_levels(scan, length);
    return scan;
}

ScanVector bypass_data_proof(const Chain& chain)
{
    ScanVector scan{};
    append_levels(scan, &CHECK_PATTERN, CHECK_BITS);
    append_levels(scan, ZEROS.data(), chain.device_count);
    for (std::int32_t d = 0; d < chain.device_count; ++d) expect_level(scan, d, false);
    expect_check_levels(scan, chain.device_count);
    return scan;
}

ScanVector idcode_proof(const Chain& chain)
{
    ScanVector scan{};
    append_levels(scan, &CHECK_PATTERN, CHECK_BITS);
    const std::int32_t length = reset_dr_length(chain);
    append_levels(scan, ZEROS.data(), length);
    // The register nearest TDO shifts out first, its lowest bit first.
    std::int32_t at = 0;
    for (int d = chain.device_count - 1; d >= 0; --d) {
        const Idcode& idcode = chain.idcodes[static_cast<std::size_t>(d)];
        if (idcode.kind == IdcodeKind::None) {
            expect_level(scan, at++, false);
            continue;
        }
        if (idcode.kind == IdcodeKind::Named)
            for (std::int32_t k = 0; k < IDCODE_LENGTH; ++k)
                if ((idcode.care >> k & 1) != 0) expect_level(scan, at + k, (idcode.value >> k & 1) != 0);
        at += IDCODE_LENGTH;
    }
    expect_check_levels(scan, length);
    return scan;
}

std::int64_t proof_playing_clocks(const Chain& chain, bool checked_instruction)
{
    const std::int64_t idcodes = names_idcodes(chain) ? idcode_proof(chain).length + PLAYER_DR_SCAN_EXTRA_CLOCKS : 0;
    return idcodes + bypass_instruction_proof(chain, checked_instruction).length + PLAYER_IR_SCAN_EXTRA_CLOCKS +
           bypass_data_proof(chain).length + PLAYER_DR_SCAN_EXTRA_CLOCKS;
}
