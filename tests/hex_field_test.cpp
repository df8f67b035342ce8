#include <gtest/gtest.h>

#include <string>

#include "hex_field.h"

namespace {

struct HexCase {
    std::string text;
    std::int16_t limit;
    std::uint32_t value;
};

TEST(HexField, ReadsEveryCharacterAsOneDigit)
{
    const HexCase cases[] = {
        {"", 33, 0},
        {"2000", 33, 0x2000},
        {"0x1F", 33, 0x1F},           // 0 and x are both zero digits
        {"2000h", 33, 0x20000},       // a trailing suffix still takes a position
        {"12 4", 33, 0x1204},
        {"-5", 33, 5},
        {"ffFF", 33, 0xFFFF},
        {"123456789", 33, 0x23456789},  // only the last 8 digits survive
        {"FFFFFFFFF", 33, 0xFFFFFFFF},
        {"1234", 2, 0x12},
        {"1234", 0, 0},
        {"1234", -1, 0},
        {"1234", -32768, 0},
        {"abc", 5, 0xABC},            // the text's end stops before the limit
        {"0123456789", 33, 0x23456789},
        {"aAbBcCdDeEfF", 33, 0xCCDDEEFF},
        // The characters around each digit range are zero digits.
        {"1/", 33, 0x10}, {"1:", 33, 0x10}, {"1@", 33, 0x10}, {"1G", 33, 0x10},
        {"1`", 33, 0x10}, {"1g", 33, 0x10}, {"1\x80", 33, 0x10}, {"1\xFF", 33, 0x10},
        {"/09:@AF G`af g", 33, 0xF000AF00},
    };
    for (const HexCase& c : cases)
        EXPECT_EQ(parse_hex_field(c.text.c_str(), c.limit), c.value)
            << "text \"" << c.text << "\" limit " << c.limit;
}

TEST(HexField, StopsAtNulWhateverTheLimit)
{
    const char text[] = {'1', '2', '\0', '3', '4', '\0'};
    EXPECT_EQ(parse_hex_field(text, 5), 0x12u);
}

} // namespace
