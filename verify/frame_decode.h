// A frame's levels read back through the frame layout: its fixed cells
// checked, its fields gathered.
#pragma once

#include <cstdint>

#include "frame_bits.h"

struct FrameFields {
    bool bank_select_0;
    bool bank_select_1;
    bool strobe;
    std::uint32_t address;  // 24 bits
    std::uint32_t index;    // 8 bits
    std::uint64_t data;     // 48 bits: high_part, then low_part
};

// The first offset whose fixed cell does not hold its level, or -1.
int misplaced_fixed_cell(const FrameBits& levels);

FrameFields decode_frame(const FrameBits& levels);

// Offsets at which two frames differ: how many, and the first two.
struct FrameDifference {
    int count;
    int first;
    int second;
};

FrameDifference frame_difference(const FrameBits& a, const FrameBits& b);
