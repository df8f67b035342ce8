// A checked recording as XSVF, the compact binary form of SVF that small
// microcontroller players run. Only the commands those players share are
// used (XSTATE, XSIR, XSDRSIZE, XTDOMASK, XSDR, XSDRTDO, XRUNTEST, XREPEAT,
// XCOMPLETE); the end states stay at Run-Test/Idle, since an end state of
// Pause makes some players pass through Capture-DR and Update-DR again
// between scans. XSVF has no header or trailer commands, so on a chain
// every scan is written padded: BYPASS in the other devices' instruction
// registers, one bypass bit each in data scans.
#pragma once

#include <cstdint>

#include "export_options.h"
#include "fault.h"
#include "message.h"
#include "out_buffer.h"
#include "recording.h"

// An XSIR gives its length in one byte.
constexpr std::int32_t XSVF_MAX_IR_SCAN = 255;

// True when the chain's instruction scan fits one XSIR; else false with a
// message naming the list (`chain_text`, as the user gave it).
bool xsvf_fits(const Chain& chain, const char* chain_text, Fault& why);

// True when a checked XSVF for the chain cannot tell every wrong board from
// the right one before the target takes its first frame: when devices
// besides the target share the instruction scan, whose bits could split
// otherwise among them; `why` then says so, naming the list (`chain_text`).
bool xsvf_instruction_note(const ExportOptions& options, const char* chain_text, Message& why);

// XSTATE Test-Logic-Reset and Run-Test/Idle (a player such as OpenOCD's does
// not reset first), no retries and no idle clocks, every scan in recording
// order, Test-Logic-Reset again, XCOMPLETE. Values are big-endian byte
// strings, the first shifted level the least significant bit, padded in the
// top bits of the first byte.
//
// XSIR carries no expected TDO, so no instruction scan can be checked in
// this subset, and a player updates even the data scan that failed (on its
// way back to Run-Test/Idle). With options.check_tdo the file therefore
// begins with the IDCODE scan of chain_proof.h where the chain names any (a
// wrong part fails there, before any instruction) and the proofs, every
// device in BYPASS: a dead TDO or a device more or less fails there, and
// nothing the failed scan loads acts. Each data scan then shifts the check
// levels of check_levels.h ahead of its own and expects them back at TDO
// once they have passed the whole chain: a target register of another
// length, or a target that did not take its instruction (and so shifts
// another register) fails the first data scan, the preamble frame, which such a player still updates. A board
// whose instruction bits split otherwise between the same devices cannot be
// told from the right one before that frame. The registers still load
// exactly the recording's levels, which come last. The expected levels are
// the same for every data scan of one length, so they are written once, in
// an XSDRTDO, and the scans after it are XSDR, which the format compares
// with the last XSDRTDO's levels under the current XTDOMASK. Without
// checks, XSDR with an all-zero XTDOMASK: nothing is compared. The chain
// must fit (xsvf_fits); otherwise nothing is written.
void write_xsvf(const DecodedRecording& recording, const ExportOptions& options, OutBuffer& out);

// TCK clocks a player spends on that XSVF, counted as svf_playing_clocks
// counts them (a player that passes data scans through Pause-DR, as
// OpenOCD's does, spends more).
std::int64_t xsvf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options);
