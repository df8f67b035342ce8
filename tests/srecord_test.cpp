#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "srecord_writer.h"
#include "walk_support.h"
#include "test_support.h"

namespace {

std::string text_of(const ClockImage& image)
{
    auto text = std::make_unique<SRecordText>();
    write_srecord_image(image, *text);
    return std::string(text->chars.begin(), text->chars.end());
}

std::string line(const std::string& text, int record)
{
    return text.substr(static_cast<std::size_t>(record) * 28, 28);
}

TEST(SRecord, AllZeroImage)
{
    const auto image = std::make_unique<ClockImage>();
    const std::string text = text_of(*image);
    ASSERT_EQ(text.size(), 114700u);
    EXPECT_EQ(line(text, 0), "S10B00000000000000000000F4\r\n");
    EXPECT_EQ(line(text, 1), "S10B00080000000000000000EC\r\n");
    EXPECT_EQ(line(text, 4095), "S10B7FF800000000000000007D\r\n");
    EXPECT_EQ(text.substr(4096 * 28), "S9030000FC\r\n");
}

TEST(SRecord, RecordCarriesItsBytesInUpperCase)
{
    auto image = std::make_unique<ClockImage>();
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::copy(std::begin(bytes), std::end(bytes), image->bytes.begin() + 0x1230);
    char record[28];
    EXPECT_EQ(write_data_record(record, 0x1230, *image), record + 28);
    EXPECT_EQ(std::string(record, 28), "S10B1230123456789ABCDEF07A\r\n");
    EXPECT_EQ(line(text_of(*image), 0x1230 / 8), "S10B1230123456789ABCDEF07A\r\n");
}

TEST(SRecord, EveryRecordChecksAndCarriesItsImageBytes)
{
    auto image = std::make_unique<ClockImage>();
    for (std::size_t k = 0; k < image->bytes.size(); ++k)
        image->bytes[k] = static_cast<std::uint8_t>(k * 37 + (k >> 8) + 11);
    image->bytes[32767] = 0xAB;
    const std::string text = text_of(*image);
    auto decoded = std::make_unique<ClockImage>();
    std::string why;
    ASSERT_TRUE(read_records(text, *decoded, why)) << why;
    EXPECT_EQ(decoded->bytes, image->bytes);
    EXPECT_EQ(line(text, 4095).substr(0, 8), "S10B7FF8");
    EXPECT_EQ(line(text, 4095).substr(22, 2), "AB");
    EXPECT_EQ(text.substr(4096 * 28), "S9030000FC\r\n");
}

} // namespace
