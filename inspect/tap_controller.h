// The IEEE 1149.1 TAP controller, and a recording replayed through it clock
// by clock: where it resets, what each scan shifts, where it settles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock_image.h"

enum class TapState : std::uint8_t {
    TestLogicReset, RunTestIdle,
    SelectDR, CaptureDR, ShiftDR, Exit1DR, PauseDR, Exit2DR, UpdateDR,
    SelectIR, CaptureIR, ShiftIR, Exit1IR, PauseIR, Exit2IR, UpdateIR,
};
constexpr int TAP_STATES = 16;

TapState next_tap_state(TapState state, bool tms);
const char* tap_state_name(TapState state);

struct TapScan {
    bool instruction;     // Shift-IR, else Shift-DR
    std::int32_t first;   // first clock that shifts
    std::int32_t last;    // last clock that shifts (the one that leaves Shift)
    std::string levels;   // '0'/'1', first shifted first
};

struct TapWalk {
    std::int32_t reset_clock;        // from this clock on, every start state is in Test-Logic-Reset; -1: never
    std::vector<TapScan> scans;      // scans that reached Update, in time order
    std::vector<std::int32_t> resets;  // clocks entering Test-Logic-Reset after reset_clock
    TapState final_state;
    std::int32_t held_from;          // Test-Logic-Reset from this clock to the end; -1: not held
};

bool tms_at(const ClockImage& image, std::int32_t clock);
bool tdi_at(const ClockImage& image, std::int32_t clock);

// Replays every clock. The controller's state at power-up is unknown, so the
// walk begins once all sixteen start states have met in Test-Logic-Reset.
TapWalk walk_recording(const ClockImage& image);
