// The clocks a player spends on an export, for its playing time.
#pragma once

#include <cstdint>

#include "chain.h"
#include "recording.h"
#include "tap_states.h"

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
