// The clock image: TMS and TDI for every clock of the recording, four clocks
// a byte, TMS in the high nibble and TDI in the low nibble, the earliest
// clock in each nibble's least significant bit. The image starts all zero,
// the pattern writers only set bits, and a frame writes exactly its own
// clocks' TDI bits (setting and clearing), so a clock nothing writes carries
// TMS 0 and TDI 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "word_table.h"

constexpr std::int32_t IMAGE_BYTES = 32768;
constexpr std::int32_t CLOCKS_PER_BYTE = 4;
constexpr std::int32_t CLOCK_COUNT = IMAGE_BYTES * CLOCKS_PER_BYTE;  // 131,072
constexpr std::uint8_t TDI_NIBBLE = 0x0F;
constexpr std::uint8_t TMS_NIBBLE = 0xF0;

struct ClockImage {
    std::array<std::uint8_t, IMAGE_BYTES> bytes;
};

// The one rule of where a clock's levels lie: clock p is bit p mod 4 of byte
// p / 4 for TDI and bit 4 + p mod 4 for TMS. Every reader and writer of a
// clock, and every table the fast paths derive, goes through these.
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

constexpr bool nibbles_follow_the_rule()
{
    unsigned tdi = 0;
    unsigned tms = 0;
    for (std::int32_t clock = 0; clock < CLOCKS_PER_BYTE; ++clock) {
        if (clock_byte(clock) != 0) return false;
        tdi |= tdi_mask(clock);
        tms |= tms_mask(clock);
    }
    return tdi == TDI_NIBBLE && tms == TMS_NIBBLE && (tdi & tms) == 0;
}
static_assert(nibbles_follow_the_rule(), "a byte is the TDI and TMS levels of its four clocks");

// One clock inside the image, read and set.
inline bool tms_at(const ClockImage& image, std::int32_t clock)
{
    return (image.bytes[clock_byte(clock)] & tms_mask(clock)) != 0;
}
inline bool tdi_at(const ClockImage& image, std::int32_t clock)
{
    return (image.bytes[clock_byte(clock)] & tdi_mask(clock)) != 0;
}
inline void set_tms(ClockImage& image, std::int32_t clock)
{
    image.bytes[clock_byte(clock)] |= tms_mask(clock);
}
inline void set_tdi(ClockImage& image, std::int32_t clock)
{
    image.bytes[clock_byte(clock)] |= tdi_mask(clock);
}

// Eight consecutive image bytes as one 64-bit lane, the first byte lowest.
// That is the host's own order on every machine this builds for, so a lane
// is one load or store; a big-endian host fails the build here rather than
// running code no test has run.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "lanes hold the first image byte lowest");
inline std::uint64_t load_lane(const std::uint8_t* bytes)
{
    std::uint64_t lane;
    std::memcpy(&lane, bytes, sizeof lane);
    return lane;
}
inline void store_lane(std::uint8_t* bytes, std::uint64_t lane) { std::memcpy(bytes, &lane, sizeof lane); }

// The levels of 32 consecutive clocks, bit i for clock i, spread over the
// TDI bits of a lane of eight bytes; and the inverse for the TMS bits.
constexpr std::uint64_t spread_to_tdi(std::uint64_t levels)
{
    levels &= 0xFFFFFFFFu;
    levels = (levels | levels << 16) & 0x0000FFFF0000FFFFu;
    levels = (levels | levels << 8) & 0x00FF00FF00FF00FFu;
    return (levels | levels << 4) & 0x0F0F0F0F0F0F0F0Fu;
}
constexpr std::uint64_t gather_tdi(std::uint64_t lane)
{
    lane &= 0x0F0F0F0F0F0F0F0Fu;
    lane = (lane | lane >> 4) & 0x00FF00FF00FF00FFu;
    lane = (lane | lane >> 8) & 0x0000FFFF0000FFFFu;
    return (lane | lane >> 16) & 0xFFFFFFFFu;
}
constexpr std::uint64_t gather_tms(std::uint64_t lane) { return gather_tdi(lane >> 4); }

// The lane forms must say what the rule says, clock by clock.
constexpr bool lanes_follow_the_rule()
{
    for (std::int32_t clock = 0; clock < 8 * CLOCKS_PER_BYTE; ++clock) {
        const std::uint64_t tdi = std::uint64_t{tdi_mask(clock)} << 8 * clock_byte(clock);
        const std::uint64_t tms = std::uint64_t{tms_mask(clock)} << 8 * clock_byte(clock);
        if (spread_to_tdi(std::uint64_t{1} << clock) != tdi) return false;
        if (gather_tdi(tdi) != std::uint64_t{1} << clock || gather_tdi(tms) != 0) return false;
        if (gather_tms(tms) != std::uint64_t{1} << clock || gather_tms(tdi) != 0) return false;
    }
    return true;
}
static_assert(lanes_follow_the_rule(), "lane tables derive from the clock-to-bit rule");

// Pattern texts: one character a clock, earliest first; "1" sets the level,
// any other character leaves it and still takes its clock. A clock outside
// the image is never written.
constexpr bool sets_level(char pattern_char) { return pattern_char == '1'; }

// Leaves `position` on the clock after the pattern.
void put_tms_pattern(const char* pattern, ClockImage& image, std::int32_t& position);

// Leaves `position` on the pattern's own last clock: the TMS pattern that
// follows begins there, so that clock both shifts the last level and exits.
void put_tdi_pattern(const char* pattern, ClockImage& image, std::int32_t& position);

// TMS 1 from `position` to the last clock; `position` then lies behind the
// image (it is left alone when already there).
void fill_tms_to_end(ClockImage& image, std::int32_t& position);
