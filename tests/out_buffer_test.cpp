// The output buffer every report and export is formatted into: it keeps
// every byte put, however it grows, and memory that runs out is said once,
// by `failed`, with nothing after it taken and nothing before it lost; and
// the numbers written into it, as printf would write them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "decimal_digits.h"
#include "out_buffer.h"

namespace {

TEST(OutBuffer, KeepsEveryBytePutAsItGrows)
{
    OutBuffer buffer;
    std::string expected;
    for (int n = 0; n < 3000; ++n) {
        const std::string piece(static_cast<std::size_t>(n % 97), static_cast<char>('a' + n % 26));
        put(buffer, piece.data(), piece.size());
        expected += piece;
    }
    put(buffer, "end");
    expected += "end";
    // Formatted text, each piece exactly as long as it prints: one that
    // crosses the room left, and one longer than the buffer first holds.
    const std::string wide(5000, 'w');
    put_format(buffer, "%d:%s;%u", -7, wide.c_str(), 12u);
    put_format(buffer, "%s", "");
    put_format(buffer, "[%.3s]", "abcdef");
    expected += "-7:" + wide + ";12[abc]";
    ASSERT_FALSE(buffer.failed);
    EXPECT_EQ(std::string(buffer.data, buffer.size), expected);
    EXPECT_GE(buffer.capacity, buffer.size);
    release(buffer);
    EXPECT_EQ(buffer.data, nullptr);
}

// The buffer moves only when what is asked does not fit, and then to twice
// its room, or more when one piece needs it.
TEST(OutBuffer, GrowsOnlyWhenTheRoomAskedDoesNotFit)
{
    OutBuffer buffer;
    ASSERT_NE(reserve(buffer, 1), nullptr);
    EXPECT_EQ(buffer.capacity, FIRST_CAPACITY);
    put(buffer, std::string(100, 'a').c_str());
    const char* const first = buffer.data;
    EXPECT_EQ(reserve(buffer, FIRST_CAPACITY - 100), first + 100);  // exactly the room left
    EXPECT_EQ(buffer.capacity, FIRST_CAPACITY);
    put(buffer, std::string(FIRST_CAPACITY - 100, 'b').c_str());
    EXPECT_EQ(buffer.capacity, FIRST_CAPACITY);
    put(buffer, "c");  // a byte more: twice the room
    EXPECT_EQ(buffer.capacity, 2 * FIRST_CAPACITY);
    reserve(buffer, 5 * FIRST_CAPACITY);  // a piece larger than twice: doubled until it fits
    EXPECT_EQ(buffer.capacity, 8 * FIRST_CAPACITY);
    EXPECT_EQ(std::string(buffer.data, buffer.size),
              std::string(100, 'a') + std::string(FIRST_CAPACITY - 100, 'b') + "c");
    release(buffer);
}

TEST(OutBuffer, MemoryThatRunsOutIsSaidOnce)
{
    // More than the system gives, half the address space and past it, all
    // of it: none is granted, none wraps into a small buffer.
    for (const std::size_t more : {SIZE_MAX / 4, SIZE_MAX / 2, SIZE_MAX / 2 + 1, SIZE_MAX}) {
        SCOPED_TRACE(more);
        OutBuffer buffer;
        put(buffer, "kept");
        EXPECT_EQ(reserve(buffer, more), nullptr);
        EXPECT_TRUE(buffer.failed);
        put(buffer, "lost");
        EXPECT_EQ(reserve(buffer, 1), nullptr);
        EXPECT_EQ(std::string(buffer.data, buffer.size), "kept");
        release(buffer);
    }
}

// Every count of digits a 64-bit value takes, at its first and last value
// (under the address sanitizer, one digit more than the room is a fault),
// against printf.
TEST(DecimalDigits, EveryWidthOfASixtyFourBitValue)
{
    std::uint64_t first = 1;
    for (int digits = 1; digits <= 20; ++digits, first *= 10) {
        const std::uint64_t last = digits == 20 ? UINT64_MAX : first * 10 - 1;
        for (const std::uint64_t value : {first, last, digits == 1 ? std::uint64_t{0} : first + 1}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%" PRIu64, value);
            char text[32];
            EXPECT_EQ(std::string(text, put_decimal(text, value)), expected);
            // Signed, and aligned as %*lld aligns it.
            if (value > static_cast<std::uint64_t>(INT64_MAX)) continue;
            for (const std::int64_t signed_value : {static_cast<std::int64_t>(value), -static_cast<std::int64_t>(value)})
                for (const int width : {0, digits, 21}) {
                    std::snprintf(expected, sizeof expected, "%*" PRId64, width, signed_value);
                    EXPECT_EQ(std::string(text, put_aligned_decimal(text, signed_value, width)), expected);
                }
        }
    }
    char text[32];
    EXPECT_EQ(std::string(text, put_aligned_decimal(text, INT64_MIN, 0)), "-9223372036854775808");
}

} // namespace
