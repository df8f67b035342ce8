// The output buffer every report and export is formatted into: it keeps
// every byte put, however it grows, and memory that runs out is said once,
// by `failed`, with nothing after it taken and nothing before it lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

} // namespace
