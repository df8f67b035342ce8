// A scan of the target's levels padded for the whole chain, as every export
// writes it: the other devices held in BYPASS, and what the chain must
// return at TDO.
#pragma once

#include <cstdint>

#include "chain.h"
#include "scan_vector.h"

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
