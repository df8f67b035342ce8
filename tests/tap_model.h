// An IEEE 1149.1 TAP controller driven by a clock image, for checking the
// walk a recording takes independently of how it was composed.
#pragma once

#include <string>
#include <vector>

#include "clock_image.h"

enum class Tap {
    TestLogicReset, RunTestIdle,
    SelectDR, CaptureDR, ShiftDR, Exit1DR, PauseDR, Exit2DR, UpdateDR,
    SelectIR, CaptureIR, ShiftIR, Exit1IR, PauseIR, Exit2IR, UpdateIR,
};

Tap next_tap_state(Tap state, bool tms);

struct Scan {
    bool instruction;
    std::string levels;  // shifted levels, first shifted first
    int update_clock;    // the clock that enters Update-IR or Update-DR
};

struct Walk {
    std::vector<Tap> entered;  // state entered at each clock
    std::vector<Scan> scans;   // completed scans, in time order
};

// Replays every clock from `start`.
Walk replay(const ClockImage& image, Tap start);
