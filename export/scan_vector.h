// One scan through a chain as levels: what goes in at TDI, what must come
// out at TDO and which of those are compared.
#pragma once

#include <array>
#include <cstdint>

#include "chain.h"
#include "check_levels.h"
#include "stream_layout.h"

// One scan through the chain, bit k the level of the k-th clock that
// shifts: what goes in at TDI, what must come out at TDO, and which of
// those TDO bits are checked; nothing beyond its length. Long enough for
// the longest instruction scan (the target and 31 devices of 32 bits) and
// the check levels, for the longest scan after reset (an IDCODE a device)
// and the check levels, and so for any data scan (a frame, a bypass bit for
// each other device and the check levels), and a word more, always 0, so
// that a word split across two always has a second to go to or come from.
constexpr int LONGEST_IR_SCAN_BITS = (MAX_CHAIN_DEVICES - 1) * MAX_IR_LENGTH + INSTRUCTION_LENGTH + CHECK_BITS;
constexpr int LONGEST_RESET_SCAN_BITS = MAX_CHAIN_DEVICES * IDCODE_LENGTH + CHECK_BITS;
constexpr int SCAN_VECTOR_BITS =
    LONGEST_IR_SCAN_BITS > LONGEST_RESET_SCAN_BITS ? LONGEST_IR_SCAN_BITS : LONGEST_RESET_SCAN_BITS;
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

// Bits `from` to `from + length` of `scan`, as a scan of their own.
ScanVector scan_slice(const ScanVector& scan, std::int32_t from, std::int32_t length);
