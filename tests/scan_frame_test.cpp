/*
 * Checks how compose_frame lays one 286-level scan frame into the TDI bits of a clock image, and
 * how tdi_levels and tdi_levels_at read levels back. Expected frames come from a string written
 * out in full, from zero offsets worked out by expected_zeros, and from the support helpers
 * expected_frame and frame_bits. The tests first pin down which cell carries which bit, then move
 * the frame to each of the four clock phases of a byte, and lastly push it against the end of the
 * image. An image byte holds four clocks, TDI in the low nibble with the earliest clock in bit 0,
 * and TMS in the high nibble.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "clock_image.h"
#include "image_levels.h"
#include "scan_frame.h"
#include "test_support.h"

namespace {

const WordEntry WORKED{1, 0x123456, 0x9ABC, 0xDEF01234};

// The entry is stored at the table row that the frame will name, so index must lie within the
// table: it is used as a subscript here without a check. The position ends on the frame's last
// level, 285 clocks after its first, not on the clock after it.
std::unique_ptr<ClockImage> frame_image(const WordEntry& entry, std::int16_t index, FrameKind strobe,
                                        std::int32_t at = 0)
{
    auto image = std::make_unique<ClockImage>();
    WordTable table = table_of({});
    table[static_cast<std::size_t>(index)] = entry;
    std::int32_t position = at;
    compose_frame(index, strobe, table, *image, position);
    EXPECT_EQ(position, at + 285);
    return image;
}

// The offsets at which a frame laid from clock 0 holds level 0.
std::set<int> zeros_of(const ClockImage& image)
{
    std::set<int> zeros;
    const std::string levels = tdi_levels(image, 0, 286);
    for (int k = 0; k < 286; ++k)
        if (levels[static_cast<std::size_t>(k)] == '0') zeros.insert(k);
    return zeros;
}

TEST(ScanFrame, WorkedExample)
{
    // Address 123456 has its top bit at offset 6, so offsets 6 to 13 read 0001 0010, the hex
    // digits 1 and 2. Index 5A starts at offset 160 and takes every second cell, while data runs
    // from its lowest bit at 177 upwards.
    const std::string setup =
        "1111110001" "0010001101" "0001010110" "1111111101" "1111011111"
        "1110111101" "1111111111" "1111111111" "1111111111" "1111111111"
        "1111111111" "1111111111" "1111111111" "1111111111" "1111111111"
        "1111111111" "0111011111" "0111011010" "1110111110" "1010111010"
        "1110101010" "1010101111" "1111101111" "1111101111" "1010111111"
        "1110111011" "1011111010" "1111111110" "111111";
    ASSERT_EQ(setup.size(), 286u);
    const auto image = frame_image(WORKED, 0x5A, FrameKind::Setup);
    EXPECT_EQ(tdi_levels(*image, 0, 286), setup);
    // Levels 4 to 7 are 1100, and the first of them goes to bit 0, which makes the second byte 03.
    const std::uint8_t first_bytes[] = {0x0F, 0x03, 0x02, 0x01, 0x0B, 0x08, 0x0A, 0x0D};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(image->bytes[k], first_bytes[k]) << k;
    // Byte 71 holds only levels 284 and 285, so its upper two TDI bits stay 0.
    EXPECT_EQ(image->bytes[71], 0x03);
    for (std::size_t k = 72; k < image->bytes.size(); ++k) ASSERT_EQ(image->bytes[k], 0) << k;

    std::string strobe = setup;
    // A strobe frame differs from the setup frame in two cells: the bank select, at 4 because
    // WORKED is in bank 1, and the strobe at 275. They are bit 0 of byte 1 (03 becomes 02) and bit
    // 3 of byte 68 (0F becomes 07).
    strobe[4] = strobe[275] = '0';
    const auto strobed = frame_image(WORKED, 0x5A, FrameKind::Strobe);
    EXPECT_EQ(tdi_levels(*strobed, 0, 286), strobe);
    EXPECT_EQ(strobed->bytes[1], 0x02);
    EXPECT_EQ(strobed->bytes[68], 0x07);
    EXPECT_EQ(image->bytes[68], 0x0F);
}

// The offsets at which a frame holds 0, worked out by hand from its cells:
// the five fixed lows, address bit b at 29 - b, index bit b at 174 - 2b,
// data bit b at 177 + 2b, and in a strobe frame the strobe at 275 and the
// bank select of the word's bank at 3 or 4.
std::set<int> expected_zeros(std::uint32_t address, std::uint32_t index, std::uint64_t data, FrameKind kind,
                             int bank)
{
    std::set<int> zeros{38, 44, 53, 58, 279};
    // The fields never share a cell: address takes 6 to 29, index the even offsets 160 to 174,
    // data the odd offsets 177 to 271. Bits above each field's width are ignored.
    for (int b = 0; b < 24; ++b)
        if ((address >> b & 1) == 0) zeros.insert(29 - b);
    for (int b = 0; b < 8; ++b)
        if ((index >> b & 1) == 0) zeros.insert(174 - 2 * b);
    for (int b = 0; b < 48; ++b)
        if ((data >> b & 1) == 0) zeros.insert(177 + 2 * b);
    // The bank matters only here; a setup frame selects neither bank.
    if (kind == FrameKind::Strobe) zeros.insert({bank == 0 ? 3 : 4, 275});
    return zeros;
}

TEST(ScanFrame, EveryFieldAndKindLandsAtItsCells)
{
    constexpr std::uint64_t ALL_DATA = (std::uint64_t{1} << 48) - 1;
    // Bits above the 24 of the address and the 48 of the data are set too, so a stray one landing
    // in the frame's fixed lows would show.
    const WordEntry ones{1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const WordEntry bank0_ones{0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const struct {
        const char* name;
        WordEntry entry;
        std::int16_t index;
        FrameKind kind;
        std::set<int> zeros;
    } cases[] = {
        {"all zero", {0, 0, 0, 0}, 0, FrameKind::Setup, expected_zeros(0, 0, 0, FrameKind::Setup, 0)},
        {"all ones", ones, 255, FrameKind::Setup, {38, 44, 53, 58, 279}},
        {"all ones, bank 1 strobe", ones, 255, FrameKind::Strobe, {4, 38, 44, 53, 58, 275, 279}},
        {"all ones, bank 0 strobe", bank0_ones, 255, FrameKind::Strobe, {3, 38, 44, 53, 58, 275, 279}},
        {"all ones, bank 0 setup", bank0_ones, 255, FrameKind::Setup, {38, 44, 53, 58, 279}},
        {"bit 0 of each field", {0, 1, 1, 1}, 1, FrameKind::Setup,
         expected_zeros(1, 1, std::uint64_t{1} << 32 | 1, FrameKind::Setup, 0)},
        {"bits no cell carries", {0, 0xFF123456, 0xFFFF9ABC, 0}, 7, FrameKind::Setup,
         expected_zeros(0x123456, 7, std::uint64_t{0x9ABC} << 32, FrameKind::Setup, 0)},
        {"a word of each field, strobed", {1, 0x00A5C3, 0x0F0F, 0x12345678}, 0x3C, FrameKind::Strobe,
         expected_zeros(0x00A5C3, 0x3C, std::uint64_t{0x0F0F} << 32 | 0x12345678, FrameKind::Strobe, 1)},
    };
    // 5 fixed lows, 24 address bits, 8 index bits and 48 data bits make 85; a smaller set would
    // mean two fields overlap.
    EXPECT_EQ(cases[0].zeros.size(), 85u);
    // Ties the helper to the set typed by hand, since other cases rely on the helper alone.
    EXPECT_EQ(expected_zeros(0xFFFFFF, 0xFF, ALL_DATA, FrameKind::Setup, 0), cases[1].zeros);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zeros_of(*frame_image(c.entry, c.index, c.kind)), c.zeros);
    }
}

TEST(ScanFrame, WritesOnlyTheTdiBitsOfItsSpanAtEveryPhase)
{
    const WordTable table = table_of({WORKED});
    // Clock 22 is where the preamble frame goes; 1000 to 1003 start at each of the four clocks of
    // a byte.
    for (std::int32_t at : {22, 1000, 1001, 1002, 1003}) {
        SCOPED_TRACE(at);
        auto image = std::make_unique<ClockImage>();
        // The pattern fills both nibbles with mixed bits, so the frame has to write its zeros as
        // well as its ones, and a change to TMS or to a neighbouring clock is seen.
        for (std::size_t k = 0; k < image->bytes.size(); ++k)
            image->bytes[k] = static_cast<std::uint8_t>(k * 73 + 5);
        const auto before = std::make_unique<ClockImage>(*image);
        std::int32_t position = at;
        compose_frame(0, FrameKind::Strobe, table, *image, position);
        EXPECT_EQ(position, at + 285);
        EXPECT_EQ(tdi_levels(*image, at, 286), expected_frame(WORKED, 0, true));
        for (std::int32_t clock = 0; clock < CLOCK_COUNT; ++clock) {
            ASSERT_EQ(tms_at(*image, clock), tms_at(*before, clock)) << clock;
            if (clock < at || clock > at + 285)
                ASSERT_EQ(tdi_at(*image, clock), tdi_at(*before, clock)) << clock;
        }
    }
}

TEST(ScanFrame, PreambleFramePlaceTouchesBytes5To76)
{
    auto image = std::make_unique<ClockImage>();
    std::int32_t position = 22;
    compose_frame(0, FrameKind::Setup, table_of({{1, 0xFFFFFF, 0xFFFF, 0xFFFFFFFF}}), *image, position);
    // Clocks 22 to 307 run from bit 2 of byte 5 to bit 3 of byte 76. Hence byte 5 holds two
    // levels, 0C, and byte 76 four, 0F.
    for (std::size_t k = 0; k < image->bytes.size(); ++k)
        if (k < 5 || k > 76) ASSERT_EQ(image->bytes[k], 0) << k;
    EXPECT_EQ(image->bytes[5], 0x0C);
    EXPECT_EQ(image->bytes[76], 0x0F);
}

TEST(ScanFrame, OutsideTheTableOrImageWritesNothingThere)
{
    const WordTable table = table_of({WORKED});
    auto image = std::make_unique<ClockImage>();
    // The nearest indexes on either side of the valid 0 to 255.
    for (std::int16_t index : {std::int16_t{-1}, std::int16_t{256}}) {
        std::int32_t position = 100;
        compose_frame(index, FrameKind::Setup, table, *image, position);
    }
    for (std::uint8_t b : image->bytes) ASSERT_EQ(b, 0);

    // Only 10 of the 286 levels fit below. The other 276 would fill 69 bytes, which the 128 guard
    // bytes can catch.
    struct {
        ClockImage image;
        std::array<std::uint8_t, 128> after;
    } guarded{};
    std::int32_t position = CLOCK_COUNT - 10;
    compose_frame(0, FrameKind::Setup, table, guarded.image, position);
    EXPECT_EQ(tdi_levels(guarded.image, CLOCK_COUNT - 10, 10), expected_frame(WORKED, 0, false).substr(0, 10));
    for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0);
}

// A frame whose last level falls on the image's last clock, at each phase,
// over an image of all ones with ones past its end: all 286 levels land,
// the clocks before the frame keep their TDI, every TMS bit and the bytes
// past the image stay as they were.
TEST(ScanFrame, TailOnTheLastClockOfTheImage)
{
    const WordTable table = table_of({WORKED});
    const std::string frame = expected_frame(WORKED, 0, true);
    for (std::int32_t back = 0; back < 4; ++back) {
        SCOPED_TRACE(back);
        struct {
            ClockImage image;
            std::array<std::uint8_t, 128> after;
        } guarded;
        // The struct is left uninitialised, so both parts must be filled before the frame is laid.
        guarded.image.bytes.fill(0xFF);
        guarded.after.fill(0xFF);
        // The frame ends `back` clocks before the image does, and those clocks must keep their
        // ones.
        const std::int32_t first = CLOCK_COUNT - FRAME_LENGTH - back;
        std::int32_t position = first;
        compose_frame(0, FrameKind::Strobe, table, guarded.image, position);
        EXPECT_EQ(position, first + 285);
        EXPECT_EQ(tdi_levels(guarded.image, first, FRAME_LENGTH), frame);
        EXPECT_EQ(tdi_levels(guarded.image, first - 8, 8), "11111111");
        EXPECT_EQ(tdi_levels(guarded.image, first + FRAME_LENGTH, back), std::string(static_cast<std::size_t>(back), '1'));
        for (std::uint8_t b : guarded.image.bytes) ASSERT_EQ(b & TMS_NIBBLE, TMS_NIBBLE);
        for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0xFF);
    }
}

// Reading levels back: exactly `count` clocks from `first`, the clocks
// outside the image read as 0 even where the memory beside it holds ones,
// at every phase and at both ends.
TEST(ScanFrame, LevelsReadBackAreTheirClocksOnly)
{
    struct {
        ClockImage image;
        std::array<std::uint8_t, 128> after;
    } guarded;
    // TDI is 1 and TMS 0 throughout the image, so a level read from the wrong nibble shows as 0,
    // and one read past the end shows as 1.
    guarded.image.bytes.fill(0x0F);
    guarded.after.fill(0xFF);
    const struct {
        std::int32_t first;
        std::int32_t count;
    } reads[] = {
        {0, 286}, {1001, 1}, {3, 127}, {0, 127}, {0, 64}, {-8, 16}, {-3, 64 * FRAME_WORDS - 3},
        {CLOCK_COUNT - 10, 20}, {CLOCK_COUNT - 286 - 3, 286}, {CLOCK_COUNT - 1, 1}, {CLOCK_COUNT - 100, 300},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(std::to_string(read.first) + " " + std::to_string(read.count));
        const FrameBits bits = tdi_levels_at(guarded.image, read.first, read.count);
        // Goes through the whole of FrameBits, not just `count` levels, because those beyond the
        // count must read 0. For the read at -8 of 16, levels 0 to 7 are 0 and 8 to 15 are 1.
        for (int k = 0; k < 64 * FRAME_WORDS; ++k) {
            const std::int32_t clock = read.first + k;
            const bool expected = k < read.count && clock >= 0 && clock < CLOCK_COUNT;
            ASSERT_EQ(frame_level(bits, k), expected) << "level " << k;
        }
    }
    // And a frame laid at the very end reads back as composed.
    std::int32_t position = CLOCK_COUNT - FRAME_LENGTH;
    compose_frame(0, FrameKind::Strobe, table_of({WORKED}), guarded.image, position);
    EXPECT_EQ(tdi_levels_at(guarded.image, CLOCK_COUNT - FRAME_LENGTH, FRAME_LENGTH),
              frame_bits(WORKED, 0, FrameKind::Strobe));
}

} // namespace
