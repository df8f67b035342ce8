// The whole recording from the word table: TAP reset, the first instruction,
// the preamble frame, the second instruction, a setup and a strobe frame for
// every word, the closing frame, then TMS held at 1 to the end of the image.
#pragma once

#include <cstdint>

#include "clock_image.h"
#include "word_table.h"

// Clocks of the pieces; a word cycle begins on PREAMBLE_CLOCKS + WORD_CYCLE_CLOCKS * i.
constexpr std::int32_t PREAMBLE_CLOCKS = 320;
constexpr std::int32_t WORD_CYCLE_CLOCKS = 582;
constexpr std::int32_t POSTAMBLE_CLOCKS = 291;

// The two instructions, first shifted level first.
constexpr const char* TDI_FIRST_INSTRUCTION = "0001";
constexpr const char* TDI_SECOND_INSTRUCTION = "0011";

// The most words whose pieces fit before the image's end.
constexpr int MAX_WORDS = (CLOCK_COUNT - PREAMBLE_CLOCKS - POSTAMBLE_CLOCKS) / WORD_CYCLE_CLOCKS;
static_assert(MAX_WORDS == 224, "clock image capacity");

// The image must be all zero on entry. Meant for 1 to MAX_WORDS words; with
// none or more, no clock outside the image is written all the same.
void compose_stream(const WordTable& table, ClockImage& image);

void emit_preamble(const WordTable& table, ClockImage& image, std::int32_t& position);
void emit_word_cycle(std::int16_t index, const WordTable& table, ClockImage& image,
                     std::int32_t& position);
void emit_postamble(std::int16_t index, const WordTable& table, ClockImage& image,
                    std::int32_t& position);
