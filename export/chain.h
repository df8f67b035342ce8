// The devices on the target's JTAG chain and the scans that pass through
// them: every export pads the target's scans the same way, and the options
// that shape an export.
#pragma once

#include <array>
#include <cstdint>

#include "recording.h"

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
    bool check_tdo;        // expect what IEEE 1149.1 fixes at TDO; off for players that cannot read it
    std::uint32_t tck_hz;  // 0: not given
};

// The target alone, TDO checked, no TCK.
ExportOptions default_export_options();

// The other devices on either side of the target, and the instruction bits
// they take. "Ahead" devices lie between the target and TDO: a scan's first
// bits reach them. "Behind" devices lie between TDI and the target.
struct ChainSides {
    std::int32_t devices_ahead;
    std::int32_t devices_behind;
    std::int32_t ir_bits_ahead;
    std::int32_t ir_bits_behind;
};

ChainSides chain_sides(const Chain& chain);

// Bits in an instruction scan and in a data scan through the whole chain,
// the others in BYPASS (one bit each).
std::int32_t chain_ir_length(const Chain& chain);
std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length);

// One scan through the chain, bit k the level of the k-th clock that
// shifts: what goes in at TDI, what must come out at TDO, and which of
// those TDO bits are checked. Long enough for the longest instruction scan
// (32 devices of 32 bits) and so for any data scan (a frame, a bypass bit
// for each other device and the XSVF check levels).
constexpr int SCAN_VECTOR_WORDS = (MAX_CHAIN_DEVICES * MAX_IR_LENGTH + 63) / 64 + 1;

struct ScanVector {
    std::int32_t length;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> tdi;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> tdo;
    std::array<std::uint64_t, SCAN_VECTOR_WORDS> mask;
};

constexpr bool vector_bit(const std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits, std::int32_t k)
{
    return (bits[static_cast<std::size_t>(k / 64)] >> (k % 64) & 1) != 0;
}

constexpr void set_vector_bit(std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits, std::int32_t k)
{
    bits[static_cast<std::size_t>(k / 64)] |= std::uint64_t{1} << (k % 64);
}

// `count` levels of `levels` (bit k the k-th) after what `scan` holds.
void append_levels(ScanVector& scan, const std::uint64_t* levels, std::int32_t count);

// The instruction bits of the devices ahead of the target or behind it,
// each holding BYPASS (all ones) and, when `check`, each checked for the
// capture that IEEE 1149.1 fixes: 01 in its two least significant bits (a
// 1-bit register: its one bit, 1). Devices nearer TDO come first, since a
// scan's first bits travel farthest.
ScanVector ir_padding(const Chain& chain, bool ahead, bool check);

// One BYPASS bit for every device ahead of the target or behind it, shifted
// as 0 and not checked.
ScanVector dr_padding(const Chain& chain, bool ahead);

// The target's own instruction, checked for the same capture when `check`.
ScanVector target_instruction(const std::uint64_t* levels, std::int32_t length, bool check);

// Appends `part` to `scan`.
void append_vector(ScanVector& scan, const ScanVector& part);

// The clocks a player spends on the moves of an export, for its playing
// time: each reset as five clocks of TMS 1 (what brings any state to
// Test-Logic-Reset, since a player cannot know the state it resets from),
// every other move along the shortest path of IEEE 1149.1.
constexpr std::int64_t PLAYER_RESET_CLOCKS = 5;
constexpr std::int64_t PLAYER_RESET_TO_IDLE_CLOCKS = 1;  // Run-Test/Idle
// Select-DR, Select-IR, Capture-IR, Shift-IR, the shift, whose last clock
// enters Exit1-IR, then Update-IR and Run-Test/Idle.
constexpr std::int64_t PLAYER_IR_SCAN_EXTRA_CLOCKS = 6;
// Select-DR, Capture-DR, Shift-DR, the shift, Update-DR, Run-Test/Idle.
constexpr std::int64_t PLAYER_DR_SCAN_EXTRA_CLOCKS = 5;

// The clocks a player spends on an export of `recording` for `chain`: a
// reset, Run-Test/Idle, every scan through the whole chain, each data scan
// `data_scan_extra_bits` longer than the chain makes it, and a reset.
std::int64_t playing_clocks(const DecodedRecording& recording, const Chain& chain, std::int32_t data_scan_extra_bits);
