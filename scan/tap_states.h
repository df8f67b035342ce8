// The IEEE 1149.1 TAP controller: its sixteen states, their names, and the
// state each enters on a clock with TMS 0 or 1.
#pragma once

#include <array>
#include <cstdint>

enum class TapState : std::uint8_t {
    TestLogicReset, RunTestIdle,
    SelectDR, CaptureDR, ShiftDR, Exit1DR, PauseDR, Exit2DR, UpdateDR,
    SelectIR, CaptureIR, ShiftIR, Exit1IR, PauseIR, Exit2IR, UpdateIR,
};
constexpr int TAP_STATES = 16;

struct TapRow {
    TapState state;  // the row's own state: row i is state i
    const char* name;
    TapState on_tms_0;
    TapState on_tms_1;
};

constexpr std::array<TapRow, TAP_STATES> TAP_TABLE = {{
    // state                  name                 on TMS 0               on TMS 1
    {TapState::TestLogicReset, "Test-Logic-Reset",  TapState::RunTestIdle, TapState::TestLogicReset},
    {TapState::RunTestIdle,    "Run-Test/Idle",     TapState::RunTestIdle, TapState::SelectDR},
    {TapState::SelectDR,       "Select-DR-Scan",    TapState::CaptureDR,   TapState::SelectIR},
    {TapState::CaptureDR,      "Capture-DR",        TapState::ShiftDR,     TapState::Exit1DR},
    {TapState::ShiftDR,        "Shift-DR",          TapState::ShiftDR,     TapState::Exit1DR},
    {TapState::Exit1DR,        "Exit1-DR",          TapState::PauseDR,     TapState::UpdateDR},
    {TapState::PauseDR,        "Pause-DR",          TapState::PauseDR,     TapState::Exit2DR},
    {TapState::Exit2DR,        "Exit2-DR",          TapState::ShiftDR,     TapState::UpdateDR},
    {TapState::UpdateDR,       "Update-DR",         TapState::RunTestIdle, TapState::SelectDR},
    {TapState::SelectIR,       "Select-IR-Scan",    TapState::CaptureIR,   TapState::TestLogicReset},
    {TapState::CaptureIR,      "Capture-IR",        TapState::ShiftIR,     TapState::Exit1IR},
    {TapState::ShiftIR,        "Shift-IR",          TapState::ShiftIR,     TapState::Exit1IR},
    {TapState::Exit1IR,        "Exit1-IR",          TapState::PauseIR,     TapState::UpdateIR},
    {TapState::PauseIR,        "Pause-IR",          TapState::PauseIR,     TapState::Exit2IR},
    {TapState::Exit2IR,        "Exit2-IR",          TapState::ShiftIR,     TapState::UpdateIR},
    {TapState::UpdateIR,       "Update-IR",         TapState::RunTestIdle, TapState::SelectDR},
}};

constexpr bool rows_in_state_order()
{
    for (int i = 0; i < TAP_STATES; ++i)
        if (static_cast<int>(TAP_TABLE[static_cast<std::size_t>(i)].state) != i) return false;
    return true;
}
static_assert(rows_in_state_order(), "row i of the transition table is state i");

constexpr TapState next_tap_state(TapState state, bool tms)
{
    const TapRow& row = TAP_TABLE[static_cast<std::size_t>(state)];
    return tms ? row.on_tms_1 : row.on_tms_0;
}

constexpr const char* tap_state_name(TapState state) { return TAP_TABLE[static_cast<std::size_t>(state)].name; }

constexpr bool is_shift(TapState state) { return state == TapState::ShiftDR || state == TapState::ShiftIR; }

// The fewest clocks that take the controller from `from` to `to`, any TMS.
constexpr std::int32_t tap_path_clocks(TapState from, TapState to)
{
    // Breadth first: the states first reached after `reached` clocks, each
    // known from then on.
    std::array<std::int32_t, TAP_STATES> clocks{};
    std::array<bool, TAP_STATES> known{};
    known[static_cast<std::size_t>(from)] = true;
    for (std::int32_t reached = 0; !known[static_cast<std::size_t>(to)]; ++reached)
        for (int s = 0; s < TAP_STATES; ++s) {
            if (!known[static_cast<std::size_t>(s)] || clocks[static_cast<std::size_t>(s)] != reached) continue;
            for (const bool tms : {false, true}) {
                const auto next = static_cast<std::size_t>(next_tap_state(static_cast<TapState>(s), tms));
                if (known[next]) continue;
                known[next] = true;
                clocks[next] = reached + 1;
            }
        }
    return clocks[static_cast<std::size_t>(to)];
}

// Clocks of TMS 1 that take the controller from `state` to Test-Logic-Reset.
constexpr std::int32_t clocks_to_reset(TapState state)
{
    std::int32_t clocks = 0;
    for (; state != TapState::TestLogicReset; ++clocks) state = next_tap_state(state, true);
    return clocks;
}

// Every state, in table order: where a controller whose state is not known
// may be.
constexpr std::array<TapState, TAP_STATES> every_tap_state()
{
    std::array<TapState, TAP_STATES> states{};
    std::size_t n = 0;
    for (const TapRow& row : TAP_TABLE) states[n++] = row.state;
    return states;
}

// The clocks of TMS 1 that bring the farthest state to Test-Logic-Reset:
// what resets a controller whose state is not known. Every state is
// walked at once until all of them are there.
constexpr std::int32_t most_clocks_to_reset()
{
    std::array<TapState, TAP_STATES> states = every_tap_state();
    for (std::int32_t clocks = 0;; ++clocks) {
        bool all_reset = true;
        for (const TapState state : states) all_reset = all_reset && state == TapState::TestLogicReset;
        if (all_reset) return clocks;
        for (TapState& state : states) state = next_tap_state(state, true);
    }
}
