// The scans that prove a board's chain before its target takes a frame.
// They need nothing but what IEEE 1149.1 fixes for every device: an
// instruction register captures ...01 in its two lowest bits, all ones is
// BYPASS, a bypass register is one bit that captures 0, and reset selects
// IDCODE (or BYPASS in a device without one). The IDCODE scan, where the
// chain names any, comes first, right after Test-Logic-Reset: it tells
// parts apart before any instruction. The BYPASS proofs leave every device
// of any chain of up to BYPASS_FILL_BITS instruction bits in BYPASS, so
// even where a player updates a scan that failed, nothing any of the three
// loads acts on a pin.
#pragma once

#include <cstdint>

#include "chain.h"
#include "scan_vector.h"

// The instruction bits the first proof fills with ones: every device of any
// chain of up to this many instruction bits, however they split, is left in
// BYPASS, so a board with a device or a few bits more than the export's is
// in BYPASS too. One XSIR holds as many.
constexpr std::int32_t BYPASS_FILL_BITS = 255;

// The check levels, then max(chain's instruction bits, BYPASS_FILL_BITS)
// ones, expecting at TDO every instruction register's capture (1, then 0 in
// a register of two bits or more) and the check levels after exactly the
// chain's instruction bits: a dead TDO, a device more or less, an
// instruction register longer or shorter, or the bits split otherwise
// between the devices fail it. Without `checked`, only the ones.
ScanVector bypass_instruction_proof(const Chain& chain, bool checked);

// With every device in BYPASS: the check levels through one bypass bit a
// device, expecting each bypass bit's capture, 0, and the check levels
// after exactly as many clocks as the chain has devices.
ScanVector bypass_data_proof(const Chain& chain);

// The clocks a player spends on the proofs (the IDCODE scan where the chain
// names any, and both BYPASS proofs), each scan counted as playing_clocks
// counts one; `checked_instruction` as for the instruction proof.
std::int64_t proof_playing_clocks(const Chain& chain, bool checked_instruction);

// Right after Test-Logic-Reset, with every device's reset register
// selected: the check levels, then 0 through an IDCODE register (32 bits)
// or BYPASS (1) a device, expecting from the device nearest TDO on: a named
// IDCODE's digits (not those written x), BYPASS's 0 from a device named
// without one, nothing from one whose IDCODE is not named; and the check
// levels after exactly reset_dr_length bits. Only for a chain that
// names_idcodes.
ScanVector idcode_proof(const Chain& chain);
