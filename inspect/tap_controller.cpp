#include "tap_controller.h"

#include <array>

namespace {

struct TapRow {
    const char* name;
    TapState on_tms_0;
    TapState on_tms_1;
};

using S = TapState;
constexpr std::array<TapRow, TAP_STATES> TAP_TABLE = {{
    // state              TMS 0           TMS 1
    {"Test-Logic-Reset", S::RunTestIdle, S::TestLogicReset},
    {"Run-Test/Idle",    S::RunTestIdle, S::SelectDR},
    {"Select-DR-Scan",   S::CaptureDR,   S::SelectIR},
    {"Capture-DR",       S::ShiftDR,     S::Exit1DR},
    {"Shift-DR",         S::ShiftDR,     S::Exit1DR},
    {"Exit1-DR",         S::PauseDR,     S::UpdateDR},
    {"Pause-DR",         S::PauseDR,     S::Exit2DR},
    {"Exit2-DR",         S::ShiftDR,     S::UpdateDR},
    {"Update-DR",        S::RunTestIdle, S::SelectDR},
    {"Select-IR-Scan",   S::CaptureIR,   S::TestLogicReset},
    {"Capture-IR",       S::ShiftIR,     S::Exit1IR},
    {"Shift-IR",         S::ShiftIR,     S::Exit1IR},
    {"Exit1-IR",         S::PauseIR,     S::UpdateIR},
    {"Pause-IR",         S::PauseIR,     S::Exit2IR},
    {"Exit2-IR",         S::ShiftIR,     S::UpdateIR},
    {"Update-IR",        S::RunTestIdle, S::SelectDR},
}};

const TapRow& row(TapState state) { return TAP_TABLE[static_cast<std::size_t>(state)]; }

} // namespace

TapState next_tap_state(TapState state, bool tms)
{
    return tms ? row(state).on_tms_1 : row(state).on_tms_0;
}

const char* tap_state_name(TapState state) { return row(state).name; }

bool tms_at(const ClockImage& image, std::int32_t clock)
{
    return (image.bytes[clock_byte(clock)] & tms_mask(clock)) != 0;
}

bool tdi_at(const ClockImage& image, std::int32_t clock)
{
    return (image.bytes[clock_byte(clock)] & tdi_mask(clock)) != 0;
}

TapWalk walk_recording(const ClockImage& image)
{
    TapWalk walk{-1, {}, {}, TapState::TestLogicReset, -1};
    std::array<TapState, TAP_STATES> starts;
    for (int s = 0; s < TAP_STATES; ++s) starts[static_cast<std::size_t>(s)] = static_cast<TapState>(s);

    std::int32_t clock = 0;
    for (; clock < CLOCK_COUNT && walk.reset_clock < 0; ++clock) {
        bool all_reset = true;
        for (TapState& state : starts) {
            state = next_tap_state(state, tms_at(image, clock));
            all_reset = all_reset && state == TapState::TestLogicReset;
        }
        if (all_reset) walk.reset_clock = clock;
    }
    if (walk.reset_clock < 0) return walk;

    TapState state = TapState::TestLogicReset;
    TapScan scan{false, -1, -1, ""};
    for (; clock < CLOCK_COUNT; ++clock) {
        const bool shifting = state == TapState::ShiftDR || state == TapState::ShiftIR;
        if (shifting) {
            if (scan.first < 0) scan.first = clock;
            scan.last = clock;
            scan.levels += tdi_at(image, clock) ? '1' : '0';
        }
        const TapState next = next_tap_state(state, tms_at(image, clock));
        if (next == TapState::CaptureDR || next == TapState::CaptureIR)
            scan = {next == TapState::CaptureIR, -1, -1, ""};
        if (next == TapState::UpdateDR || next == TapState::UpdateIR) walk.scans.push_back(scan);
        if (next == TapState::TestLogicReset) {
            if (state != TapState::TestLogicReset) walk.resets.push_back(clock);
            if (walk.held_from < 0) walk.held_from = clock;
        } else {
            walk.held_from = -1;
        }
        state = next;
    }
    walk.final_state = state;
    return walk;
}
