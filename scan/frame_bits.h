// A frame's 286 levels packed one bit an offset, offset 0 in bit 0 of the
// first word: how the composer builds frames and how a recording's scans are
// read back for checking.
#pragma once

#include <array>
#include <cstdint>

#include "bit_words.h"
#include "frame_layout.h"

// The frame and up to three clocks of phase before it, in 64-bit words.
constexpr int FRAME_WORDS = (FRAME_LENGTH + 3 + 63) / 64;
using FrameBits = std::array<std::uint64_t, FRAME_WORDS>;

constexpr bool frame_level(const FrameBits& bits, int offset) { return bit_at(bits, offset); }
constexpr void set_frame_level(FrameBits& bits, int offset) { set_bit(bits, offset); }

// The offsets that carry `cell`, as levels of 1.
constexpr FrameBits offsets_of(Cell cell)
{
    FrameBits bits{};
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (group.cell == cell)
            for (int m = 0; m < group.count; ++m) set_frame_level(bits, group.first + m * group.step);
    return bits;
}
