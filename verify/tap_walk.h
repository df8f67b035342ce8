// A recording replayed clock by clock through the TAP controller: where it
// resets, what each scan shifts, where it settles. The inspector takes this
// slow road only to say what is wrong with a recording.
#pragma once

#include <array>
#include <cstdint>

#include "clock_image.h"
#include "frame_bits.h"
#include "stream_layout.h"
#include "tap_states.h"

// A clock no event came at; every clock of the image is 0 or above.
constexpr std::int32_t NO_CLOCK = -1;

struct WalkScan {
    bool instruction;       // Shift-IR, else Shift-DR
    std::int32_t capture;   // the clock that enters Capture
    std::int32_t update;    // the clock that enters Update
    std::int32_t first;     // first clock that shifts; NO_CLOCK when none does
    std::int32_t last;      // last clock that shifts (the one that leaves Shift)
    std::int32_t length;    // levels shifted
    FrameBits levels;       // the first FRAME_LENGTH of them, bit k the k-th
};

// No recording that shifts a frame in every data scan holds more scans than
// this before one of them is found short; the walk keeps these and counts the
// rest. After its two instructions, a recording's data scans each take a
// clock to Select-DR, Capture-DR and Shift-DR, one a level and one to
// Update-DR: a recording whose every scan is of the right kind and length
// has them all kept, and one scan more than a recording holds is kept too.
constexpr int WALK_SCANS_KEPT = 2 + CLOCK_COUNT / (3 + FRAME_LENGTH + 1);
static_assert(WALK_SCANS_KEPT == 453 && WALK_SCANS_KEPT > MAX_SCANS, "the walk keeps the most scans of whole frames");

struct TapWalk {
    std::int32_t reset_clock;  // from this clock every start state is in Test-Logic-Reset; NO_CLOCK: never
    std::int32_t scan_total;   // scans that reached Update
    std::array<WalkScan, WALK_SCANS_KEPT> scans;
    std::int32_t first_reset;       // first clock entering Test-Logic-Reset after reset_clock; NO_CLOCK: none
    std::int32_t reset_count;       // entries into Test-Logic-Reset after reset_clock
    std::int32_t left_reset;        // first clock after first_reset that leaves it; NO_CLOCK: none
    TapState final_state;
    std::int32_t held_from;         // Test-Logic-Reset from this clock to the end; NO_CLOCK: not held
};

// The clock at which every one of the sixteen start states has reached
// Test-Logic-Reset, or NO_CLOCK.
std::int32_t all_states_reset_at(const ClockImage& image);

// Replays every clock. The controller's state at power-up is unknown, so the
// walk begins once all sixteen start states have met in Test-Logic-Reset.
void walk_recording(const ClockImage& image, TapWalk& walk);
