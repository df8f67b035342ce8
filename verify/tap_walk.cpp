#include "tap_walk.h"

std::int32_t all_states_reset_at(const ClockImage& image)
{
    std::array<TapState, TAP_STATES> states = every_tap_state();
    for (std::int32_t clock = 0; clock < CLOCK_COUNT; ++clock) {
        const bool tms = tms_at(image, clock);
        bool all_reset = true;
        for (TapState& state : states) {
            state = next_tap_state(state, tms);
            all_reset = all_reset && state == TapState::TestLogicReset;
        }
        if (all_reset) return clock;
    }
    return NO_CLOCK;
}

namespace {

void shift_level(WalkScan& scan, std::int32_t clock, bool tdi)
{
    if (scan.first == NO_CLOCK) scan.first = clock;
    scan.last = clock;
    // The levels start at zero, so only high ones are set.
    if (scan.length < FRAME_LENGTH && tdi) set_frame_level(scan.levels, scan.length);
    ++scan.length;
}

void note_reset(TapWalk& walk, TapState from, TapState to, std::int32_t clock)
{
    if (to == TapState::TestLogicReset) {
        if (from != TapState::TestLogicReset) {
            if (walk.first_reset == NO_CLOCK) walk.first_reset = clock;
            ++walk.reset_count;
        }
        if (walk.held_from == NO_CLOCK) walk.held_from = clock;
        return;
    }
    // Leaving the reset the walk starts in does not count, as first_reset needs a later entry from
    // another state.
    if (from == TapState::TestLogicReset && walk.first_reset != NO_CLOCK && walk.left_reset == NO_CLOCK)
        walk.left_reset = clock;
    walk.held_from = NO_CLOCK;
}

} // namespace

void walk_recording(const ClockImage& image, TapWalk& walk)
{
    walk.reset_clock = all_states_reset_at(image);
    walk.scan_total = 0;
    walk.first_reset = NO_CLOCK;
    walk.reset_count = 0;
    walk.left_reset = NO_CLOCK;
    walk.final_state = TapState::TestLogicReset;
    walk.held_from = NO_CLOCK;
    if (walk.reset_clock == NO_CLOCK) return;

    TapState state = TapState::TestLogicReset;
    WalkScan scan{};
    for (std::int32_t clock = walk.reset_clock + 1; clock < CLOCK_COUNT; ++clock) {
        // The state before the clock decides: Shift entered at clock 10 and left at 13 shifts at
        // 11, 12 and 13.
        if (is_shift(state)) shift_level(scan, clock, tdi_at(image, clock));
        const TapState next = next_tap_state(state, tms_at(image, clock));
        if (next == TapState::CaptureDR || next == TapState::CaptureIR)
            scan = WalkScan{next == TapState::CaptureIR, clock, NO_CLOCK, NO_CLOCK, NO_CLOCK, 0, {}};
        if (next == TapState::UpdateDR || next == TapState::UpdateIR) {
            scan.update = clock;
            // scan_total can pass the array's size, so it alone does not bound an index into
            // scans.
            if (walk.scan_total < WALK_SCANS_KEPT) walk.scans[static_cast<std::size_t>(walk.scan_total)] = scan;
            ++walk.scan_total;
        }
        note_reset(walk, state, next, clock);
        state = next;
    }
    walk.final_state = state;
}
