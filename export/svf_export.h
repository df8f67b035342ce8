// A checked recording as SVF, for any SVF player: the port reset, then
// every scan of the recording as SIR or SDR from Run-Test/Idle back to it,
// values with the first shifted level as the least significant bit, and a
// reset at the end. Other devices on the chain are held in BYPASS through
// HIR, TIR, HDR and TDR, so the target receives exactly what it receives
// alone.
#pragma once

#include <cstdint>

#include "chain.h"
#include "out_buffer.h"
#include "recording.h"

// `source_name` goes into the opening comment, every control character in
// it as '?'. With options.tck_hz the file begins with FREQUENCY. With
// options.check_tdo every scan shifts the check levels of chain.h ahead of
// its own, in the header, and expects them back at TDO once they have passed
// the whole chain; every instruction scan also expects the capture IEEE
// 1149.1 fixes (01 in each instruction register's two lowest bits). So a
// dead TDO, a device more or less, or a target elsewhere on the chain fails
// the first scan (some players report it only at the end), while the
// registers still load exactly the recording's levels.
void write_svf(const DecodedRecording& recording, const char* source_name, const ExportOptions& options, OutBuffer& out);

// TCK clocks a player spends on that SVF, its moves counted as the
// PLAYER_*_CLOCKS in chain.h count them.
std::int64_t svf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options);
