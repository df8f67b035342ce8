// The scan frame composer: the 286 levels of a word's setup or strobe frame,
// put into the clock image on consecutive clocks. The verifier reads them
// back (image_levels.h) and holds them to frame_bits.
#pragma once

#include <cstdint>

#include "clock_image.h"
#include "frame_bits.h"
#include "frame_layout.h"
#include "word_table.h"

// The TDI levels of entry `index`'s 286-clock frame from `position` on,
// touching no other bit, and `position` left on the frame's last clock. An
// index outside the table puts nothing; clocks beyond the image are skipped.
void compose_frame(std::int16_t index, FrameKind kind, const WordTable& table, ClockImage& image,
                   std::int32_t& position);

// The levels of entry `index`'s frame of `kind`, offset k in bit k.
FrameBits frame_bits(const WordEntry& entry, std::int16_t index, FrameKind kind);
