// The TAP controller against the IEEE 1149.1 state diagram, written out here
// by state name rather than taken from the controller's own table.
#include <gtest/gtest.h>

#include <map>
#include <queue>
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

// The clocks of TMS 1 that bring each state to Test-Logic-Reset, counted
// along the diagram above by hand: five from Capture, Shift and Pause of
// either register, the most any state needs.
TEST(TapStates, ClocksOfTmsHighToResetFromEachState)
{
    const std::pair<const char*, int> cases[] = {
        {"Test-Logic-Reset", 0}, {"Run-Test/Idle", 3}, {"Select-DR-Scan", 2}, {"Capture-DR", 5},
        {"Shift-DR", 5},         {"Exit1-DR", 4},      {"Pause-DR", 5},       {"Exit2-DR", 4},
        {"Update-DR", 3},        {"Select-IR-Scan", 1}, {"Capture-IR", 5},    {"Shift-IR", 5},
        {"Exit1-IR", 4},         {"Pause-IR", 5},      {"Exit2-IR", 4},       {"Update-IR", 3},
    };
    for (const auto& [name, clocks] : cases) {
        SCOPED_TRACE(name);
        int found = 0;
        for (int s = 0; s < TAP_STATES; ++s) {
            const auto state = static_cast<TapState>(s);
            if (std::string(tap_state_name(state)) != name) continue;
            EXPECT_EQ(clocks_to_reset(state), clocks);
            ++found;
        }
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(most_clocks_to_reset(), 5);
}

// The fewest clocks between every two states, against a breadth-first
// search of the diagram above.
TEST(TapStates, ShortestPathBetweenEveryTwoStates)
{
    std::map<std::string, const Edge*> edges;
    for (const Edge& edge : DIAGRAM) edges[edge.from] = &edge;
    for (const Edge& start : DIAGRAM) {
        std::map<std::string, int> clocks{{start.from, 0}};
        std::queue<std::string> next;
        next.push(start.from);
        while (!next.empty()) {
            const std::string state = next.front();
            next.pop();
            for (const char* to : {edges[state]->on_tms_0, edges[state]->on_tms_1})
                if (clocks.emplace(to, clocks[state] + 1).second) next.push(to);
        }
        ASSERT_EQ(clocks.size(), static_cast<std::size_t>(TAP_STATES)) << "every state is reached";
        for (int from = 0; from < TAP_STATES; ++from)
            for (int to = 0; to < TAP_STATES; ++to) {
                const auto from_state = static_cast<TapState>(from);
                const auto to_state = static_cast<TapState>(to);
                if (tap_state_name(from_state) != std::string(start.from)) continue;
                EXPECT_EQ(tap_path_clocks(from_state, to_state), clocks[tap_state_name(to_state)])
                    << start.from << " to " << tap_state_name(to_state);
            }
    }
}

} // namespace
