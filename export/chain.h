// The devices on the target's JTAG chain, from TDI to TDO: how long an
// instruction scan and a data scan through all of them are, and what each
// device's data register must hold after Test-Logic-Reset.
#pragma once

#include <array>
#include <cstdint>

constexpr int MAX_CHAIN_DEVICES = 32;
constexpr int MAX_IR_LENGTH = 32;
// IEEE 1149.1: a device with an IDCODE register selects it at
// Test-Logic-Reset, and its lowest bit is 1; a device without one selects
// BYPASS, one bit that captures 0.
constexpr std::int32_t IDCODE_LENGTH = 32;

// What a device's data register holds after Test-Logic-Reset, as the chain
// list names it.
enum class IdcodeKind : std::uint8_t {
    Unchecked,  // an IDCODE register whose value is not compared (no `@`)
    Named,      // an IDCODE register that must hold `value` in the bits of `care`
    None,       // no IDCODE register: BYPASS after reset (`@-`)
};

struct Idcode {
    IdcodeKind kind;
    std::uint32_t value;  // bits outside `care` are 0
    std::uint32_t care;   // a digit written x clears its four bits
};

// The devices between TDI and TDO, nearest TDI first. The target's entry
// holds its own instruction length; every other device is held in BYPASS.
struct Chain {
    std::int32_t device_count;
    std::int32_t target;  // index of the target
    std::array<std::int32_t, MAX_CHAIN_DEVICES> ir_lengths;
    std::array<Idcode, MAX_CHAIN_DEVICES> idcodes;  // Unchecked unless the list names them
};

// The target as the one device on its chain.
Chain target_alone();

// Adds the target as the next device, with its own instruction length:
// the one place that length enters a chain.
void add_target(Chain& chain);

// Bits in an instruction scan and in a data scan through the whole chain,
// the others in BYPASS (one bit each).
std::int32_t chain_ir_length(const Chain& chain);
std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length);

// True when any device's entry says what it holds after reset (an IDCODE
// or none): the exports then check every named one before any instruction.
bool names_idcodes(const Chain& chain);

// Bits in a data scan through the whole chain right after reset: an IDCODE
// register's 32 or BYPASS's 1 a device.
std::int32_t reset_dr_length(const Chain& chain);

// The IDCODE digits as the list gives them, the most significant first, x
// for a digit that is not compared: "xBA00477".
constexpr int IDCODE_DIGITS = IDCODE_LENGTH / 4;
void idcode_digits(const Idcode& idcode, char (&digits)[IDCODE_DIGITS + 1]);
