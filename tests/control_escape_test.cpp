// Names as messages print them: every byte a terminal takes for a control
// escaped, everything else as it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control_escape.h"

namespace {

struct EscapeCase {
    const char* what;
    std::string text;
    std::string shown;
};

const EscapeCase ESCAPE_CASES[] = {
    {"printable ASCII", "prog-2 (rev b)/x.stk", "prog-2 (rev b)/x.stk"},
    {"empty", "", ""},
    {"a backslash, a Windows separator", "C:\\boards\\prog", "C:\\boards\\prog"},
    {"ESC, LF, BEL", "bad\x1B[31mred\nline\x07", "bad\\x1B[31mred\\x0Aline\\x07"},
    {"every C0 end and DEL", std::string("\x01\x1F\x7F"), "\\x01\\x1F\\x7F"},
    {"a tab and a CR", "a\tb\rc", "a\\x09b\\x0Dc"},
    {"UTF-8 of two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"U+00A0, the first after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
    {"U+0085 and U+009B, C1 controls in UTF-8", "\xC2\x85\xC2\x9B", "\\xC2\\x85\\xC2\\x9B"},
    {"a raw C1 byte", "\x9B" "2J", "\\x9B2J"},
    {"Latin-1 text, not UTF-8", "caf\xE9", "caf\xE9"},
    {"an overlong form hides no control", "\xC0\x9B", "\xC0\\x9B"},
    {"a surrogate is no character", "\xED\xA0\x80", "\xED\xA0\\x80"},
    {"U+10FFFF, the last character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
    {"a character cut at the end", "\xE2\x82", "\xE2\\x82"},
};

TEST(ControlEscape, OnlyControlBytesAreEscaped)
{
    for (const EscapeCase& c : ESCAPE_CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped_length(c.text.c_str()), c.shown.size());
        char out[256];
        EXPECT_EQ(escape_controls(c.text.c_str(), out, sizeof out), c.shown.size());
        EXPECT_EQ(std::string(out), c.shown);
    }
}

// Cut short, the text keeps every escape and character whole.
TEST(ControlEscape, AShortBufferTakesWholePiecesOnly)
{
    const struct {
        const char* text;
        std::size_t room;
        const char* shown;
    } cases[] = {
        {"abc", 1, ""},
        {"abc", 3, "ab"},
        {"abc", 4, "abc"},
        {"a\x1B" "b", 4, "a"},
        {"a\x1B" "b", 6, "a\\x1B"},
        {"a\xC3\xA9", 3, "a"},
        {"a\xC3\xA9", 4, "a\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(escape_controls(c.text, out, c.room), std::strlen(c.shown));
        EXPECT_EQ(std::string(out), c.shown);
    }
}

// The two programs' rules side by side: the only difference is what
// quorin-inspect escapes of a byte from 0x80 up that no terminal takes as a
// control. Size-bound, a NUL is a byte like any other.
TEST(ControlEscape, EachProgramShowsTextByItsOwnRule)
{
    const struct {
        const char* what;
        std::string text;
        const char* quorin;
        const char* inspect;
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9.s0", "caf\xC3\xA9.s0", "caf\\xC3\\xA9.s0"},
        {"ESC and DEL", "a\x1B\x7F", "a\\x1B\\x7F", "a\\x1B\\x7F"},
        {"a backslash", "C:\\b", "C:\\b", "C:\\b"},
        {"a C1 control in UTF-8", "\xC2\x9B", "\\xC2\\x9B", "\\xC2\\x9B"},
        {"a raw Latin-1 byte", "\xE9", "\xE9", "\\xE9"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char out[64];
        std::size_t taken = 0;
        EXPECT_EQ(show_text(c.text.data(), c.text.size(), ShownAs::ControlsEscaped, out, sizeof out, taken),
                  std::strlen(c.quorin));
        EXPECT_STREQ(out, c.quorin);
        EXPECT_EQ(taken, c.text.size());
        show_text(c.text.data(), c.text.size(), ShownAs::AsciiOnly, out, sizeof out, taken);
        EXPECT_STREQ(out, c.inspect);
    }
    // Nothing past the size is read: the first byte of U+009B alone is a
    // byte from 0xA0 up, which quorin shows as it is.
    char out[8];
    std::size_t taken = 0;
    EXPECT_EQ(show_text("\xC2\x9B", 1, ShownAs::ControlsEscaped, out, sizeof out, taken), 1u);
    EXPECT_STREQ(out, "\xC2");
    // Cut where the room ends, `taken` says how far it got.
    EXPECT_EQ(show_text("ab\xC3\xA9", 4, ShownAs::AsciiOnly, out, sizeof out, taken), 6u);
    EXPECT_STREQ(out, "ab\\xC3");
    EXPECT_EQ(taken, 3u);
}

// Every code point where a length of UTF-8 begins or ends, written in every
// length from two to four bytes: only the shortest form of a character
// (not a surrogate, not past U+10FFFF) is one, shown whole (escaped whole
// below U+00A0); any other form is bytes, its lead (0xC0 and up) shown as
// it is and each continuation escaped below 0xA0, as a raw C1 byte is.
std::string utf8_form(unsigned code, int length)
{
    const unsigned lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (int k = length - 1; k > 0; --k, code >>= 6) bytes[static_cast<std::size_t>(k)] = static_cast<char>(0x80 | (code & 0x3F));
    bytes[0] = static_cast<char>(lead_marks[length] | code);
    return bytes;
}

int shortest_length(unsigned code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

std::string escaped_byte(unsigned char c)
{
    const char* const hex = "0123456789ABCDEF";
    return std::string("\\x") + hex[c >> 4] + hex[c & 15];
}

TEST(ControlEscape, OnlyTheShortestFormOfACharacterIsOne)
{
    const unsigned codes[] = {0x00,   0x7F,   0x80,   0x81,   0x9F,   0xA0,    0x7FF,    0x800,   0x801,
                              0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x10001, 0x10FFFF, 0x110000};
    for (const unsigned code : codes)
        for (int length = 2; length <= 4; ++length) {
            const int bits = length == 2 ? 11 : length == 3 ? 16 : 21;
            if (code >> bits != 0) continue;  // no form of this length holds it
            const std::string bytes = utf8_form(code, length);
            const bool character = length == shortest_length(code) && !(code >= 0xD800 && code <= 0xDFFF) &&
                                   code <= 0x10FFFF;
            std::string shown;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                const bool escaped = character ? code < 0xA0 : i > 0 && c < 0xA0;
                shown += escaped ? escaped_byte(c) : std::string(1, static_cast<char>(c));
            }
            SCOPED_TRACE(std::to_string(code) + " in " + std::to_string(length) + " bytes");
            char out[64];
            std::size_t taken = 0;
            show_text(bytes.data(), bytes.size(), ShownAs::ControlsEscaped, out, sizeof out, taken);
            EXPECT_EQ(std::string(out), shown);
        }
}

} // namespace
