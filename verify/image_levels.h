// The verifier's reading of the clock image: the TDI levels of a run of
// clocks, packed as a frame's are (frame_bits.h), so that every scan of a
// recording is read out of the image by one rule, the clock-to-bit rule of
// clock_image.h, eight image bytes at a time.
#pragma once

#include <cstdint>

#include "clock_image.h"
#include "frame_bits.h"

// The TDI levels of `count` clocks (at most 64 * FRAME_WORDS - 3) from
// clock `first`, clock first + k in bit k. Clocks outside the image read 0.
FrameBits tdi_levels_at(const ClockImage& image, std::int32_t first, std::int32_t count);
