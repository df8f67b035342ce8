// The devices on the target's JTAG chain and the scans that pass through
// them: every export pads the target's scans the same way, and checks a
// chain the same way; the options that shape an export; the clocks a
// player spends on it.
#pragma once

#include <array>
#include <cstdint>

#include "recording.h"
#include "tap_states.h"

constexpr int MAX_CHAIN_DEVICES = 32;
constexpr int MAX_IR_LENGTH = 32;

// The devices between TDI and TDO, nearest TDI first. The target's entry
// holds its own instruction length; every other device is held in BYPASS.
struct Chain {
    std::int32_t device_count;
    std::int32_t target;  // index of the target
    std::array<std::int32_t, MAX_CHAIN_DEVICES> ir_lengths;
};

// The target as the one device on its chain.
Chain target_alone();

struct ExportOptions {
    Chain chain;
    bool check_tdo;        // expect what the chain must return at TDO; off for players that cannot read it
    std::uint32_t tck_hz;  // 0: not given
};

// The target alone, TDO checked, no TCK.
ExportOptions default_export_options();

// Bits in an instruction scan and in a data scan through the whole chain,
// the others in BYPASS (one bit each).
std::int32_t chain_ir_length(const Chain& chain);
std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length);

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

// One scan through the chain, bit k the level of the k-th clock that
// shifts: what goes in at TDI, what must come out at TDO, and which of
// those TDO bits are checked; nothing beyond its length. Long enough for
// the longest instruction scan (the target and 31 devices of 32 bits) and
// the check levels, and so for any data scan (a frame, a bypass bit for each other
// device and the check levels), and a word more, always 0, so that a word
// split across two always has a second to go to or come from.
constexpr int SCAN_VECTOR_BITS = (MAX_CHAIN_DEVICES - 1) * MAX_IR_LENGTH + INSTRUCTION_LENGTH + CHECK_BITS;
constexpr int SCAN_VECTOR_WORDS = (SCAN_VECTOR_BITS + 63) / 64 + 1;

struct ScanVector {
    std::int32_t length;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> tdi;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> tdo;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> mask;
};

// `count` levels of `levels` (bit k the k-th) after what `scan` holds.
void append_levels(ScanVector& scan, const std::uint64_t* levels, std::int32_t count);

// TDO at the scan's clock `at` must be `level`.
void expect_level(ScanVector& scan, std::int32_t at, bool level);
// From clock `at`: what an instruction register of `bits` bits captures,
// as IEEE 1149.1 fixes it (1, then 0 in a register of two bits or more).
void expect_capture(ScanVector& scan, std::int32_t at, std::int32_t bits);
// From clock `from`: the CHECK_BITS of CHECK_PATTERN.
void expect_check_levels(ScanVector& scan, std::int32_t from);

// What a scan through the chain expects, beyond loading the target.
struct ScanChecks {
    bool known_levels;  // CHECK_BITS of CHECK_PATTERN shifted first, expected back after the whole chain
    bool captures;      // in an instruction scan, every register's capture: IEEE 1149.1 fixes its two
                        // least significant bits at 01 (a 1-bit register: its one bit, 1)
};

// A scan of the target's `length` levels through the whole chain, as a
// player shifts it: the known levels when checked, then the registers from
// the device nearest TDO to the one nearest TDI (a scan's first bits travel
// farthest), every other device in BYPASS: all ones in its instruction
// register, one bypass bit, 0, in a data scan. `target_at` is where the
// target's own levels begin.
struct ChainScan {
    ScanVector whole;
    std::int32_t target_at;
};

ChainScan chain_scan(const Chain& chain, bool instruction, const std::uint64_t* levels, std::int32_t length,
                     ScanChecks checks);

// Bits `from` to `from + length` of `scan`, as a scan of their own.
ScanVector scan_slice(const ScanVector& scan, std::int32_t from, std::int32_t length);

// The clocks a player spends on the moves of an export, for its playing
// time, along the shortest paths of the TAP table: a reset as the clocks of
// TMS 1 that bring the farthest state to Test-Logic-Reset (a player cannot
// know the state it resets from), a scan from Run-Test/Idle to its shift
// state, the shift, whose last clock enters Exit1, and back to
// Run-Test/Idle through Update.
constexpr std::int64_t PLAYER_RESET_CLOCKS = most_clocks_to_reset();
constexpr std::int64_t PLAYER_RESET_TO_IDLE_CLOCKS = tap_path_clocks(TapState::TestLogicReset, TapState::RunTestIdle);
constexpr std::int64_t PLAYER_IR_SCAN_EXTRA_CLOCKS = tap_path_clocks(TapState::RunTestIdle, TapState::ShiftIR) +
                                                     tap_path_clocks(TapState::Exit1IR, TapState::RunTestIdle);
constexpr std::int64_t PLAYER_DR_SCAN_EXTRA_CLOCKS = tap_path_clocks(TapState::RunTestIdle, TapState::ShiftDR) +
                                                     tap_path_clocks(TapState::Exit1DR, TapState::RunTestIdle);

// The clocks a player spends on an export of `recording` for `chain`: a
// reset, Run-Test/Idle, every scan through the whole chain, each
// instruction and data scan `extra_bits` longer than the chain makes it,
// and a reset.
struct ScanExtraBits {
    std::int32_t instruction;
    std::int32_t data;
};
std::int64_t playing_clocks(const DecodedRecording& recording, const Chain& chain, ScanExtraBits extra_bits);
