// The TAP controller against the IEEE 1149.1 state diagram, written out here
// by state name rather than taken from the controller's own table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tap_states.h"

namespace {

struct Edge {
    const char* from;
    const char* on_tms_0;
    const char* on_tms_1;
};

const Edge DIAGRAM[] = {
    {"Test-Logic-Reset", "Run-Test/Idle", "Test-Logic-Reset"},
    {"Run-Test/Idle", "Run-Test/Idle", "Select-DR-Scan"},
    {"Select-DR-Scan", "Capture-DR", "Select-IR-Scan"},
    {"Capture-DR", "Shift-DR", "Exit1-DR"},
    {"Shift-DR", "Shift-DR", "Exit1-DR"},
    {"Exit1-DR", "Pause-DR", "Update-DR"},
    {"Pause-DR", "Pause-DR", "Exit2-DR"},
    {"Exit2-DR", "Shift-DR", "Update-DR"},
    {"Update-DR", "Run-Test/Idle", "Select-DR-Scan"},
    {"Select-IR-Scan", "Capture-IR", "Test-Logic-Reset"},
    {"Capture-IR", "Shift-IR", "Exit1-IR"},
    {"Shift-IR", "Shift-IR", "Exit1-IR"},
    {"Exit1-IR", "Pause-IR", "Update-IR"},
    {"Pause-IR", "Pause-IR", "Exit2-IR"},
    {"Exit2-IR", "Shift-IR", "Update-IR"},
    {"Update-IR", "Run-Test/Idle", "Select-DR-Scan"},
};

TEST(TapStates, AllThirtyTwoTransitionsFollowTheDiagram)
{
    std::map<std::string, TapState> by_name;
    for (int s = 0; s < TAP_STATES; ++s) by_name[tap_state_name(static_cast<TapState>(s))] = static_cast<TapState>(s);
    ASSERT_EQ(by_name.size(), static_cast<std::size_t>(TAP_STATES)) << "sixteen distinct names";

    int checked = 0;
    for (const Edge& edge : DIAGRAM) {
        SCOPED_TRACE(edge.from);
        ASSERT_EQ(by_name.count(edge.from), 1u);
        const TapState from = by_name[edge.from];
        EXPECT_STREQ(tap_state_name(next_tap_state(from, false)), edge.on_tms_0);
        EXPECT_STREQ(tap_state_name(next_tap_state(from, true)), edge.on_tms_1);
        checked += 2;
    }
    EXPECT_EQ(checked, 2 * TAP_STATES);
}

// Five clocks of TMS 1 reach Test-Logic-Reset from any state, and no fewer do.
TEST(TapStates, FiveClocksOfTmsHighResetFromAnyState)
{
    int longest = 0;
    for (int s = 0; s < TAP_STATES; ++s) {
        TapState state = static_cast<TapState>(s);
        int clocks = 0;
        while (state != TapState::TestLogicReset) {
            state = next_tap_state(state, true);
            ++clocks;
        }
        longest = std::max(longest, clocks);
    }
    EXPECT_EQ(longest, 5);
}

} // namespace
