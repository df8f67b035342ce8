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

} // namespace
