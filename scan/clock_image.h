// The clock image: TMS and TDI for every clock of the recording, four clocks
// a byte, TMS in the high nibble and TDI in the low nibble, the earliest
// clock in each nibble's least significant bit. Only bits are ever set, so a
// clock nothing writes carries TMS 0 and TDI 0.
#pragma once

#include <array>
#include <cstdint>

#include "word_table.h"

constexpr std::int32_t IMAGE_BYTES = 32768;
constexpr std::int32_t CLOCKS_PER_BYTE = 4;
constexpr std::int32_t CLOCK_COUNT = IMAGE_BYTES * CLOCKS_PER_BYTE;  // 131,072
constexpr std::uint8_t TDI_NIBBLE = 0x0F;
constexpr std::uint8_t TMS_NIBBLE = 0xF0;

struct ClockImage {
    std::array<std::uint8_t, IMAGE_BYTES> bytes;
};

// Where a clock's levels lie; all clock-to-bit arithmetic goes through these.
constexpr std::int32_t clock_byte(std::int32_t clock) { return clock / CLOCKS_PER_BYTE; }
constexpr std::uint8_t tdi_mask(std::int32_t clock)
{
    return static_cast<std::uint8_t>(0x01u << (clock % CLOCKS_PER_BYTE));
}
constexpr std::uint8_t tms_mask(std::int32_t clock)
{
    return static_cast<std::uint8_t>(0x10u << (clock % CLOCKS_PER_BYTE));
}
constexpr bool in_image(std::int32_t clock) { return clock >= 0 && clock < CLOCK_COUNT; }

// Pattern texts: one character a clock, earliest first; "1" sets the level,
// any other character leaves it and still takes its clock. A clock outside
// the image is never written.

// Leaves `position` on the clock after the pattern.
void put_tms_pattern(const char* pattern, ClockImage& image, std::int32_t& position);

// Leaves `position` on the pattern's own last clock: the TMS pattern that
// follows begins there, so that clock both shifts the last level and exits.
void put_tdi_pattern(const char* pattern, ClockImage& image, std::int32_t& position);

// TMS 1 from `position` to the last clock; `position` then lies behind the
// image (it is left alone when already there).
void fill_tms_to_end(ClockImage& image, std::int32_t& position);

// Frame kinds.
constexpr int SETUP_FRAME = 0;
constexpr int STROBE_FRAME = 1;

// The TDI levels of entry `index`'s 286-clock frame from `position` on,
// touching no other bit, and `position` left on the frame's last clock. An
// index outside the table lays nothing; clocks beyond the image are skipped.
void compose_frame(std::int16_t index, int strobe, const WordTable& table, ClockImage& image,
                   std::int32_t& position);
