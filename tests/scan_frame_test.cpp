#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "clock_image.h"
#include "frame_bits.h"
#include "test_support.h"

namespace {

const WordEntry WORKED{1, 0x123456, 0x9ABC, 0xDEF01234};

std::unique_ptr<ClockImage> frame_image(const WordEntry& entry, std::int16_t index, int strobe,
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
    const std::string setup =
        "1111110001" "0010001101" "0001010110" "1111111101" "1111011111"
        "1110111101" "1111111111" "1111111111" "1111111111" "1111111111"
        "1111111111" "1111111111" "1111111111" "1111111111" "1111111111"
        "1111111111" "0111011111" "0111011010" "1110111110" "1010111010"
        "1110101010" "1010101111" "1111101111" "1111101111" "1010111111"
        "1110111011" "1011111010" "1111111110" "111111";
    ASSERT_EQ(setup.size(), 286u);
    const auto image = frame_image(WORKED, 0x5A, SETUP_FRAME);
    EXPECT_EQ(tdi_levels(*image, 0, 286), setup);
    const std::uint8_t first_bytes[] = {0x0F, 0x03, 0x02, 0x01, 0x0B, 0x08, 0x0A, 0x0D};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(image->bytes[k], first_bytes[k]) << k;
    EXPECT_EQ(image->bytes[71], 0x03);
    for (std::size_t k = 72; k < image->bytes.size(); ++k) ASSERT_EQ(image->bytes[k], 0) << k;

    std::string strobe = setup;
    strobe[4] = strobe[275] = '0';
    const auto strobed = frame_image(WORKED, 0x5A, STROBE_FRAME);
    EXPECT_EQ(tdi_levels(*strobed, 0, 286), strobe);
    EXPECT_EQ(strobed->bytes[1], 0x02);
    EXPECT_EQ(strobed->bytes[68], 0x07);
    EXPECT_EQ(image->bytes[68], 0x0F);
}

TEST(ScanFrame, AllZeroEntry)
{
    std::set<int> expected{38, 44, 53, 58, 279};
    for (int k = 6; k <= 29; ++k) expected.insert(k);
    for (int k = 160; k <= 174; k += 2) expected.insert(k);
    for (int k = 177; k <= 271; k += 2) expected.insert(k);
    ASSERT_EQ(expected.size(), 85u);
    EXPECT_EQ(zeros_of(*frame_image({0, 0, 0, 0}, 0, SETUP_FRAME)), expected);
}

TEST(ScanFrame, AllOnesEntry)
{
    const std::set<int> fixed_low{38, 44, 53, 58, 279};
    const WordEntry ones{1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(zeros_of(*frame_image(ones, 255, SETUP_FRAME)), fixed_low);

    std::set<int> bank1 = fixed_low;
    bank1.insert({4, 275});
    EXPECT_EQ(zeros_of(*frame_image(ones, 255, STROBE_FRAME)), bank1);

    WordEntry bank0_ones = ones;
    bank0_ones.bank_flag = 0;
    std::set<int> bank0 = fixed_low;
    bank0.insert({3, 275});
    EXPECT_EQ(zeros_of(*frame_image(bank0_ones, 255, STROBE_FRAME)), bank0);
    EXPECT_EQ(zeros_of(*frame_image(bank0_ones, 255, SETUP_FRAME)), fixed_low);
}

TEST(ScanFrame, FieldDirections)
{
    const std::string levels = tdi_levels(*frame_image({0, 1, 1, 1}, 1, SETUP_FRAME), 0, 286);
    std::set<int> field_ones;
    auto collect = [&](int first, int last, int step) {
        for (int k = first; k <= last; k += step)
            if (levels[static_cast<std::size_t>(k)] == '1') field_ones.insert(k);
    };
    collect(6, 29, 1);
    collect(160, 174, 2);
    collect(177, 271, 2);
    EXPECT_EQ(field_ones, (std::set<int>{29, 174, 177, 241}));
}

TEST(ScanFrame, BitsNoCellCarriesAreIgnored)
{
    const std::string plain = tdi_levels(*frame_image({0, 0x00123456, 0x9ABC, 0}, 7, SETUP_FRAME), 0, 286);
    EXPECT_EQ(tdi_levels(*frame_image({0, 0xFF123456, 0xFFFF9ABC, 0}, 7, SETUP_FRAME), 0, 286), plain);
}

TEST(ScanFrame, WritesOnlyTheTdiBitsOfItsSpanAtEveryPhase)
{
    const WordTable table = table_of({WORKED});
    for (std::int32_t at : {22, 1000, 1001, 1002, 1003}) {
        SCOPED_TRACE(at);
        auto image = std::make_unique<ClockImage>();
        for (std::size_t k = 0; k < image->bytes.size(); ++k)
            image->bytes[k] = static_cast<std::uint8_t>(k * 73 + 5);
        const auto before = std::make_unique<ClockImage>(*image);
        std::int32_t position = at;
        compose_frame(0, STROBE_FRAME, table, *image, position);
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
    compose_frame(0, SETUP_FRAME, table_of({{1, 0xFFFFFF, 0xFFFF, 0xFFFFFFFF}}), *image, position);
    for (std::size_t k = 0; k < image->bytes.size(); ++k)
        if (k < 5 || k > 76) ASSERT_EQ(image->bytes[k], 0) << k;
    EXPECT_EQ(image->bytes[5], 0x0C);
    EXPECT_EQ(image->bytes[76], 0x0F);
}

TEST(ScanFrame, OutsideTheTableOrImageWritesNothingThere)
{
    const WordTable table = table_of({WORKED});
    auto image = std::make_unique<ClockImage>();
    for (std::int16_t index : {std::int16_t{-1}, std::int16_t{256}}) {
        std::int32_t position = 100;
        compose_frame(index, SETUP_FRAME, table, *image, position);
    }
    for (std::uint8_t b : image->bytes) ASSERT_EQ(b, 0);

    struct {
        ClockImage image;
        std::array<std::uint8_t, 128> after;
    } guarded{};
    std::int32_t position = CLOCK_COUNT - 10;
    compose_frame(0, SETUP_FRAME, table, guarded.image, position);
    EXPECT_EQ(tdi_levels(guarded.image, CLOCK_COUNT - 10, 10), expected_frame(WORKED, 0, false).substr(0, 10));
    for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0);
}

// A frame whose last level falls on the image's last clock, at each phase:
// all 286 levels land, the TMS bits and the bytes past the image stay as
// they were, and reading the span back gives the frame.
TEST(ScanFrame, TailOnTheLastClockOfTheImage)
{
    const WordTable table = table_of({WORKED});
    for (std::int32_t back = 0; back < 4; ++back) {
        SCOPED_TRACE(back);
        struct {
            ClockImage image;
            std::array<std::uint8_t, 128> after;
        } guarded{};
        for (std::uint8_t& b : guarded.image.bytes) b = TMS_NIBBLE;
        const std::int32_t first = CLOCK_COUNT - FRAME_LENGTH - back;
        std::int32_t position = first;
        compose_frame(0, STROBE_FRAME, table, guarded.image, position);
        EXPECT_EQ(position, first + 285);
        const std::string frame = expected_frame(WORKED, 0, true);
        EXPECT_EQ(tdi_levels(guarded.image, first, FRAME_LENGTH), frame);
        EXPECT_EQ(tdi_levels(guarded.image, first + FRAME_LENGTH, back), std::string(static_cast<std::size_t>(back), '0'));
        for (std::uint8_t b : guarded.image.bytes) ASSERT_EQ(b & TMS_NIBBLE, TMS_NIBBLE);
        for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0);

        const FrameBits read = tdi_levels_at(guarded.image, first, FRAME_LENGTH);
        std::string levels;
        for (int k = 0; k < FRAME_LENGTH; ++k) levels += frame_level(read, k) ? '1' : '0';
        EXPECT_EQ(levels, frame);
        EXPECT_EQ(read, frame_bits(WORKED, 0, STROBE_FRAME));
    }
}

} // namespace
