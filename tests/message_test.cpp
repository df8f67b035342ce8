// How a message quotes a bad line of a file: printable ASCII as it is,
// every other byte and the backslash as \xNN, at most the first 40 bytes
// and "..." after a cut, in a buffer that the longest quote fills exactly.
#include <gtest/gtest.h>

#include <string>

#include "message.h"

namespace {

std::string quoted(const std::string& bytes)
{
    char out[QUOTE_CAPACITY];
    quote_bytes(bytes.data(), bytes.size(), out);
    return out;
}

TEST(QuoteBytes, EachByteAsItIsOrEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"S1130000", "S1130000"},
        {" ~", " ~"},                            // the first and last printable bytes
        {std::string("\x1F\x7F\x80\xFF", 4), "\\x1F\\x7F\\x80\\xFF"},  // the bytes around them
        {std::string(1, '\0'), "\\x00"},
        {"a\\b", "a\\x5Cb"},                     // the backslash, so that an escape is never ambiguous
        {"\r\n\t", "\\x0D\\x0A\\x09"},
        {"\xC3\xA9", "\\xC3\\xA9"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(quoted(bytes), text) << text;
}

// At most 40 bytes are shown, "..." only when some were left out; the
// longest quote (40 bytes, each escaped, and the cut) fills the buffer to
// its last byte, which under the address sanitizer is checked.
TEST(QuoteBytes, TheFirstFortyBytesThenTheCut)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(quoted(letters.substr(0, 39)), letters.substr(0, 39));
    EXPECT_EQ(quoted(letters.substr(0, 40)), letters.substr(0, 40));
    EXPECT_EQ(quoted(letters.substr(0, 41)), letters.substr(0, 40) + "...");
    EXPECT_EQ(quoted(letters), letters.substr(0, 40) + "...");
    std::string escaped;
    for (int i = 0; i < 40; ++i) escaped += "\\xFF";
    EXPECT_EQ(quoted(std::string(40, '\xFF')), escaped);
    EXPECT_EQ(quoted(std::string(41, '\xFF')), escaped + "...");
    EXPECT_EQ(QUOTE_CAPACITY, escaped.size() + 4);
}

} // namespace
