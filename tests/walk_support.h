// The inspector's readers in the tests' own terms: records read from a
// string, and the TAP walk of an image with each scan's levels as '0'/'1'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock_image.h"
#include "tap_states.h"

// False with the reader's message in `why`.
bool read_records(const std::string& text, ClockImage& image, std::string& why);

struct TestScan {
    bool instruction;
    std::int32_t first;
    std::int32_t last;
    std::string levels;  // '0'/'1', first shifted first
};

struct TestWalk {
    std::int32_t reset_clock;
    std::vector<TestScan> scans;
    std::int32_t first_reset;
    std::int32_t reset_count;
    TapState final_state;
    std::int32_t held_from;
};

TestWalk walk_of(const ClockImage& image);
