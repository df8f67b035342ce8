// The devices on the target's JTAG chain, from TDI to TDO: how long an
// instruction scan and a data scan through all of them are.
#pragma once

#include <array>
#include <cstdint>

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

// Bits in an instruction scan and in a data scan through the whole chain,
// the others in BYPASS (one bit each).
std::int32_t chain_ir_length(const Chain& chain);
std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length);
