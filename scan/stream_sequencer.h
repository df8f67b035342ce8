// The whole recording from the word table: TAP reset, the first instruction,
// the preamble frame, the second instruction, a setup and a strobe frame for
// every word, the closing frame, then TMS held at 1 to the end of the image.
#pragma once

#include <cstdint>

#include "clock_image.h"
#include "stream_layout.h"
#include "word_table.h"

// The image must be all zero on entry. Meant for 1 to MAX_WORDS words; with
// none or more, no clock outside the image is written all the same.
void compose_stream(const WordTable& table, ClockImage& image);

// The three parts of the stream, each put from its table in stream_layout.h
// and leaving `position` where the next begins; compose_stream calls them in
// order, and the tests put them one at a time.
void put_preamble(const WordTable& table, ClockImage& image, std::int32_t& position);
void put_word_cycle(std::int16_t index, const WordTable& table, ClockImage& image,
                    std::int32_t& position);
void put_postamble(std::int16_t index, const WordTable& table, ClockImage& image,
                   std::int32_t& position);
