#include <gtest/gtest.h>

#include <memory>

#include "clock_image.h"

namespace {

// An image with guard bytes on both sides, to see that nothing is written
// outside it.
struct GuardedImage {
    std::array<std::uint8_t, 64> before;
    ClockImage image;
    std::array<std::uint8_t, 64> after;
};

std::unique_ptr<GuardedImage> guarded_image()
{
    auto g = std::make_unique<GuardedImage>();
    g->before.fill(0x5A);
    g->after.fill(0x5A);
    return g;
}

void expect_guards_intact(const GuardedImage& g)
{
    for (std::uint8_t b : g.before) ASSERT_EQ(b, 0x5A);
    for (std::uint8_t b : g.after) ASSERT_EQ(b, 0x5A);
}

TEST(PatternWriters, WorkedExampleFromClockZero)
{
    auto image = std::make_unique<ClockImage>();
    std::int32_t position = 0;
    auto& bytes = image->bytes;

    put_tms_pattern("11111111", *image, position);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(bytes[0], 0xF0);
    EXPECT_EQ(bytes[1], 0xF0);
    put_tms_pattern("0", *image, position);
    EXPECT_EQ(position, 9);
    EXPECT_EQ(bytes[2], 0x00);
    put_tms_pattern("1100", *image, position);
    EXPECT_EQ(position, 13);
    EXPECT_EQ(bytes[2], 0x60);
    put_tdi_pattern("0001", *image, position);
    EXPECT_EQ(position, 16);  // on its own last clock
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(bytes[4], 0x01);
    put_tms_pattern("110", *image, position);
    EXPECT_EQ(position, 19);
    EXPECT_EQ(bytes[4], 0x31);  // clock 16 carries TDI 1 and TMS 1
    put_tms_pattern("100", *image, position);
    EXPECT_EQ(position, 22);
    EXPECT_EQ(bytes[4], 0xB1);
    for (std::size_t k = 5; k < bytes.size(); ++k) ASSERT_EQ(bytes[k], 0) << k;
}

TEST(PatternWriters, OnlySetBitsAndTreatOtherCharactersAsZero)
{
    auto image = std::make_unique<ClockImage>();
    std::int32_t position = 100;
    put_tms_pattern("", *image, position);
    EXPECT_EQ(position, 100);
    put_tms_pattern("1x1 2", *image, position);  // clocks 100 and 102
    EXPECT_EQ(position, 105);
    EXPECT_EQ(image->bytes[25], 0x50);
    EXPECT_EQ(image->bytes[26], 0x00);
    position = 100;
    put_tdi_pattern("1111", *image, position);  // TDI beside TMS; set twice stays set
    EXPECT_EQ(position, 103);
    position = 100;
    put_tms_pattern("1", *image, position);
    EXPECT_EQ(image->bytes[25], 0x5F);
    position = 7;
    put_tdi_pattern("", *image, position);  // the step back happens whatever the text
    EXPECT_EQ(position, 6);
}

TEST(PatternWriters, FillTmsToEnd)
{
    auto g = guarded_image();
    g->image.bytes[32767] = 0x0F;
    std::int32_t position = 131069;
    fill_tms_to_end(g->image, position);
    EXPECT_EQ(position, CLOCK_COUNT);
    EXPECT_EQ(g->image.bytes[32767], 0xEF);
    EXPECT_EQ(g->image.bytes[32766], 0x00);

    for (std::int32_t start : {131072, 131073, 200000}) {
        position = start;
        fill_tms_to_end(g->image, position);
        EXPECT_EQ(position, start);
    }
    EXPECT_EQ(g->image.bytes[32767], 0xEF);

    g->image.bytes.fill(0);
    g->image.bytes[9] = 0x0C;
    position = 38;  // bit 2 of byte 9
    fill_tms_to_end(g->image, position);
    EXPECT_EQ(g->image.bytes[8], 0x00);
    EXPECT_EQ(g->image.bytes[9], 0xCC);  // TDI untouched
    for (std::size_t k = 10; k < g->image.bytes.size(); ++k) ASSERT_EQ(g->image.bytes[k], 0xF0) << k;
    expect_guards_intact(*g);

    // From before the image: every clock of it, and nothing before it.
    g->image.bytes.fill(0);
    position = -6;
    fill_tms_to_end(g->image, position);
    EXPECT_EQ(position, CLOCK_COUNT);
    for (std::size_t k = 0; k < g->image.bytes.size(); ++k) ASSERT_EQ(g->image.bytes[k], 0xF0) << k;
    expect_guards_intact(*g);
}

TEST(PatternWriters, WriteNothingOutsideTheImage)
{
    auto g = guarded_image();
    std::int32_t position = 131070;
    put_tms_pattern("1111", g->image, position);
    EXPECT_EQ(position, 131074);
    EXPECT_EQ(g->image.bytes[32767], 0xC0);  // the last clock is bit 7 (TMS) and bit 3 (TDI)
    position = 131071;
    put_tdi_pattern("11", g->image, position);
    EXPECT_EQ(g->image.bytes[32767], 0xC8);
    position = -3;
    put_tms_pattern("1111", g->image, position);
    EXPECT_EQ(g->image.bytes[0], 0x10);
    expect_guards_intact(*g);
}

} // namespace
