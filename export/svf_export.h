// A checked recording as SVF, for SVF players that take headers and
// trailers (HIR, TIR, HDR, TDR): the port reset, then
// every scan of the recording as SIR or SDR from Run-Test/Idle back to it,
// values with the first shifted level as the least significant bit, and a
// reset at the end. Other devices on the chain are held in BYPASS through
// HIR, TIR, HDR and TDR, so the target receives exactly what it receives
// alone.
#pragma once

#include <cstdint>

#include "export_options.h"
#include "out_buffer.h"
#include "recording.h"

// `source_name` goes into the opening comment, every control character in
// it as '?'. With options.tck_hz the file begins with FREQUENCY. With
// options.check_tdo the board is proven before the target takes a frame:
// the IDCODE scan of chain_proof.h where the chain names any (a comment
// line before it for each device it checks), the two proofs, and 1-bit data
// scans from Pause-DR to Pause-DR that load nothing, so that the scans
// before the first instruction come to the 512 after which OpenOCD's svf
// compares what it read: it decides every check up to there before any
// device takes an instruction but BYPASS. Then the first instruction and
// the preamble frame, which ends in Pause-DR; there TRST ABSENT makes the
// player decide the frame's check, so that on a board other than the
// chain's the preamble frame is shifted but never updated. Every scan
// shifts the check levels of check_levels.h ahead of its own, in the
// header, and expects them back at TDO once they have passed the whole
// chain; every
// instruction scan also expects the capture IEEE 1149.1 fixes (01 in each
// instruction register's two lowest bits). Every SIR and SDR that expects
// anything, in its own bits or in the header or trailer, carries TDO and
// MASK, since a player compares only those that do. The registers still
// load exactly the recording's levels.
void write_svf(const DecodedRecording& recording, const char* source_name, const ExportOptions& options, OutBuffer& out);

// TCK clocks a player spends on that SVF, its moves counted as the
// PLAYER_*_CLOCKS in player_clocks.h count them, the IDCODE scan, the
// proofs, the 1-bit scans and the waits in Pause-DR included.
std::int64_t svf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options);
