// The check of a stacked file: every reading that differs from what the text
// plainly says, at its line, with the words read exactly as quorin reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "char_source.h"
#include "report.h"
#include "stacked_check.h"
#include "stacked_reader.h"
#include "test_support.h"

namespace {

// A literal's bytes, NUL bytes in it included.
template <std::size_t N>
std::string bytes_of(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 drops just that one. The explicit length keeps
    // the NUL bytes inside, where building the string from a plain pointer would stop at the
    // first: "a\0b" has N = 4 and gives 3 bytes.
    return std::string(text, N - 1);
}

const std::string BLOCK = "2000000000001FFE0000000C\r\n123456789ABC\r\n0FED CBA98765\r\n";

// Only the first `count` notes are held. Notes beyond the list show up in `dropped` alone, so a
// caller that cares must compare that field separately.
std::string lines_of(const StackedNotes& findings)
{
    std::string lines;
    for (int i = 0; i < findings.count; ++i) {
        const StackedNote& note = findings.notes[static_cast<std::size_t>(i)];
        lines += std::to_string(note.line) + ": " + note.text.text + "\n";
    }
    return lines;
}

// The findings as "LINE: text" lines. A stream read a buffer at a time gives
// the same findings as the bytes in memory.
std::string findings_of(std::string input, int* words = nullptr)
{
    // Runs the check twice on the same bytes, from memory and from a stream, and returns the
    // findings of the first run. Any difference between the two fails the calling test here, so
    // callers need to compare only the returned text.
    const auto check = std::make_unique<StackedCheck>();
    const bool clean = check_stacked_bytes(input.data(), input.size(), 0x2000, *check);
    const std::string lines = lines_of(check->findings);
    // The in-memory check returns true exactly when it has nothing to report. The stream check
    // further down returns something else: whether the stream could be read within its bound,
    // which stays true when there are findings.
    EXPECT_EQ(clean, lines.empty());
    if (words != nullptr) *words = check->words;

    const auto streamed = std::make_unique<StackedCheck>();
    std::FILE* stream = memory_stream(input);
    EXPECT_NE(stream, nullptr);
    // EXPECT_NE records a failure but carries on, and the ASSERT macros cannot be used in a
    // function that returns a value. This return keeps a null stream from reaching the check and
    // fclose.
    if (stream == nullptr) return lines;
    EXPECT_TRUE(check_stacked_stream(stream, NO_READ_LIMIT, 0x2000, *streamed));
    // The check leaves the stream open, so closing it is the caller's part.
    std::fclose(stream);
    EXPECT_EQ(lines_of(streamed->findings), lines);
    // The text from lines_of does not show the dropped count, so two runs with equal lines could
    // still differ here.
    EXPECT_EQ(streamed->findings.dropped, check->findings.dropped);
    EXPECT_EQ(streamed->words, check->words);
    return lines;
}

// Readings that look unusual but lose or change nothing must stay silent, or the findings would
// bury the ones that matter: blank lines, tabs, lower-case digits, a missing last line feed.
TEST(StackedCheck, FilesReadAsTheirTextSaysHaveNoFindings)
{
    // A quarter of the width code is the number of digits in the start address and in the byte
    // count. 0C is 12, so 0C000000ABC006 is the code, six tag digits, address ABC and count 006;
    // 24 is 36 and gives nine digits each. The long line is 9 characters, 245 spaces and a line
    // feed, 255 in all, the most that is read as one line.
    const std::string clean[] = {
        BLOCK,
        BLOCK + "\r\n\n  \r\n" + "20000000000030000000000C\n1234 56789ABC\n\t0FED\tCBA98765  \n",  // blank lines, gaps
        BLOCK + "200000000000400000000000\n",                                                   // an empty block
        BLOCK + "\x1A\r\n \x1A\n",                                                             // the DOS end mark
        BLOCK + "200000000000300000000006\n" + "0000 5678" + std::string(245, ' ') + "\n" +
            "200000000000400000000006\n000000000001\n",  // a line of 255 characters, its line feed included
        "0C000000ABC006\n000000000001\n",                                                        // W = 3
        "24000000000000001000000006\n000000000001\n",     // W = 9, the digit before the last 8 a 0
        "200000000000300000000006  \t\r\n000000000001\n",  // a header's trailing blanks
        "200000000000000000000006\n1234 56",               // short tokens, no line feed
        "2000000000001ffe0000000c\nabcd ef012345\n0fed\tcba98765\n",  // lower-case digits and tabs read as they look
    };
    for (const std::string& input : clean) {
        SCOPED_TRACE(input);
        int words = 0;
        EXPECT_EQ(findings_of(input, &words), "");
        // A file without words has a finding of its own, so a silent result has to come with at
        // least one word read.
        EXPECT_GT(words, 0);
    }
}

// Each case compares the complete list, in order, so an additional finding fails it just as a
// missing one does. Many inputs give several findings, because one misread line changes how the
// lines after it are taken.
TEST(StackedCheck, EachLenientReadingIsNamedAtItsLine)
{
    struct Case {
        const char* what;
        std::string input;
        std::string findings;
    };
    const std::string header = "200000000000000000000006\n";  // one word at address 0
    const Case cases[] = {
        {"a third token", header + "1234 56789ABC 9\n", "2: text after the second token is ignored: \"9\"\n"},
        {"a second token cut", header + "12 3456789ABC\n", "2: \"3456789ABC\" is cut after 8 characters: \"BC\" is ignored\n"},
        {"twelve digits and more", header + "123456789ABCDE\n",
         "2: \"123456789ABCDE\" is cut after 12 characters: \"DE\" is ignored\n"},
        {"a first token split", header + "12345 6\n",
         "2: \"12345\" is cut after its 4th character and read as two tokens, 1234 and 5\n"
         "2: text after the second token is ignored: \"6\"\n"},
        {"not hex digits", header + "0x12 0x345678\n",
         "2: \"0x12\" and \"0x345678\" hold characters that are not hex digits, each read as a 0 digit: the word is "
         "001200345678\n"},
        {"a NUL byte", header + std::string("1234 5678\0 9\n", 13),
         "2: a NUL byte ends what is read of the line: \"\\x00 9\" is ignored\n"},
        {"a byte count not a multiple of 6", "20000000000000000000000D\n000000000001\n000000000002\n",
         "1: the byte count 0xD is not a multiple of 6: 2 data lines are read, the last byte dropped\n"},
        {"a byte count below 6", BLOCK + "200000000000100000000004\n",
         "4: the byte count 0x4 is not a multiple of 6: 0 data lines are read, the last bytes dropped\n"},
        {"the line feed as a digit", "200000000000000018\n" + std::string(64 * 13, '\n').replace(0, 0, ""),
         "1: the byte count \"18\\x0A\" holds characters that are not hex digits, each read as a 0 digit: 0x180\n"
         "2: quorin stops here: ERROR: data format in input file\n"},
        {"a short header", "2000000000001\n" + BLOCK,
         "1: read as the header of a block without words: \"2000000000001\"\n"},
        {"a width code below 4", " 20000000000300000000006\n000000000001\n" + BLOCK,
         "1: read as the header of a block without words: \" 20000000000300000000006\"\n"
         "2: read as the header of a block without words: \"000000000001\"\n"},
        {"a field of one character", "04000000G6\n000000000001\n",
         "1: the start address \"G\" holds characters that are not hex digits, each read as a 0 digit: 0x0\n"},
        {"digits beyond the last 8", "24000000100000000000000006\n000000000001\n",
         "1: the start address \"100000000\" has more than 8 digits, and only the last 8 count: 0x0\n"},
        {"text after the byte count", "200000000000000000000006 ; one word\n000000000001\n",
         "1: text after the byte count is ignored: \"; one word\"\n"},
        {"two words at one address", BLOCK + "2000000000001FFF00000006\n000000000003\n",
         "5: a second word at address 001FFF, the first on line 3: both are written there, this one last\n"},
        {"the second word at the first word's address",
         "200000000000000000000006\n000000000001\n200000000000000000000006\n000000000002\n",
         "4: a second word at address 000000, the first on line 2: both are written there, this one last\n"},
        {"two words whose addresses differ only above the 24 bits a frame carries",
         BLOCK + "2000000001001FFF00000006\n000000000003\n",
         "5: address 0x1001FFF has more bits than the 24 a frame carries: the word is written at 001FFF\n"
         "5: a second word at address 001FFF, the first on line 3: both are written there, this one last\n"},
        {"an address wider than a frame", "200000000100000000000006\n000000000001\n",
         "2: address 0x1000000 has more bits than the 24 a frame carries: the word is written at 000000\n"},
        {"text after the last block", BLOCK + "\r\n; end\r\n",
         "5: text after the last block, never read as words: \"; end\"\n"},
        {"text after the end mark", BLOCK + "\x1A" "200000000000000000000006\n000000000009\n",
         "4: a byte 0x1A ends the input here: the 38 bytes after it are never read\n"},
        {"one character after the end mark, the input's last", BLOCK + "\x1A" "x",
         "4: a byte 0x1A ends the input here: the 1 bytes after it are never read\n"},
        {"only blanks and more end marks after the end mark", BLOCK + "\x1A" "\x1A \r\n\x1A", ""},
        {"text after the end mark, past the reader's buffer",
         BLOCK + "\x1A" + std::string(CHAR_SOURCE_REFILL, ' ') + "x" + std::string(2 * CHAR_SOURCE_REFILL, ' '),
         "4: a byte 0x1A ends the input here: the 12289 bytes after it are never read\n"},
        {"an end mark inside a block", "200000000000000000000012\n000000000001\n\x1A" "000000000002\n",
         "3: a byte 0x1A ends the input inside a block: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"an end mark inside a block's data line", "20000000000000000000000C\n1234 56\x1A" "78\n000000000002\n",
         "2: a byte 0x1A ends the input inside a block: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"a NUL byte in the start address", bytes_of("2000000000002\0" "0000000006\n000000000001\n"),
         "1: the start address \"00002\\x0000\" holds characters that are not hex digits, and its NUL byte ends "
         "what is read of it: 0x2\n"},
        {"a NUL byte in the byte count", bytes_of("2000000000002000000006\0" "C\n000000000001\n"),
         "1: the byte count \"000006\\x00C\" holds characters that are not hex digits, and its NUL byte ends "
         "what is read of it: 0x6\n"},
        {"a NUL byte first in the byte count", bytes_of("2000000000002000\0" "000000C\n000000000001\n"),
         "1: read as the header of a block without words: \"2000000000002000\\x00000000C\"\n"
         "2: read as the header of a block without words: \"000000000001\"\n"
         "0: no program words: quorin refuses the file\n"},
        {"a line of more than 255 characters", header + "1234 5678" + std::string(246, ' ') + "9\n",
         "2: a line of more than 255 characters: from its character 256 on it is read as one more line\n"
         "2: read as the header of a block without words: \"9\"\n"},
        {"a premature end", "200000000000000000000012\n000000000001\n",
         "3: quorin stops here: ERROR: Premature EOF in input file\n"},
        // Its byte count the last text of the file: nothing after it.
        {"a premature end right after a header", "200000000000000000000012",
         "1: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"no words", "\r\n", "0: no program words: quorin refuses the file\n"},
        {"no words, only text", "; nothing yet\r\n",
         "1: read as the header of a block without words: \"; nothing yet\"\n"
         "0: no program words: quorin refuses the file\n"},
        {"text after a block of one word", "200000000000000000000006\n000000000001\n; end\n",
         "3: text after the last block, never read as words: \"; end\"\n"},
        {"nine digits, the first a 0", "24000000010000000000000006\n000000000001\n",
         "2: address 0x10000000 has more bits than the 24 a frame carries: the word is written at 000000\n"},
        {"a header cut before its byte count", BLOCK + "2000000000000100",
         "4: text after the last block, never read as words: \"2000000000000100\"\n"},
        // The causes a hand edit leaves, each named.
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + BLOCK,
         "1: a UTF-8 byte-order mark: quorin reads its three bytes as header text; save the file without it\n"
         "2: read as the header of a block without words: \"123456789ABC\"\n"
         "3: the byte count \"65\\x0A\" holds characters that are not hex digits, each read as a 0 digit: 0x650\n"
         "3: the byte count 0x650 is not a multiple of 6: 269 data lines are read, the last bytes dropped\n"
         "4: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"a byte-order mark and nothing after it", "\xEF\xBB\xBF",
         "1: a UTF-8 byte-order mark: quorin reads its three bytes as header text; save the file without it\n"
         "0: no program words: quorin refuses the file\n"},
        {"a byte-order mark only at the file's start", BLOCK + "\xEF\xBB\xBF" "200000000000000000000006\n",
         "4: text after the last block, never read as words: \"\\xEF\\xBB\\xBF200000000000000000000006\"\n"},
        {"a space before a header", " " + BLOCK,
         "1: whitespace before the header: quorin takes the line's first two characters, \" 2\", as its width code, "
         "read as 0x2, so the line is read as the header of a block without words\n"
         "2: read as the header of a block without words: \"123456789ABC\"\n"
         "3: the byte count \"65\\x0A\" holds characters that are not hex digits, each read as a 0 digit: 0x650\n"
         "3: the byte count 0x650 is not a multiple of 6: 269 data lines are read, the last bytes dropped\n"
         "4: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"a tab before a header after a block", BLOCK + "\t200000000000400000000006\n",
         "4: whitespace before the header: quorin takes the line's first two characters, \"\\x092\", as its width "
         "code, read as 0x2, so the line is read as the header of a block without words\n"},
        {"a width code X0", "X00000000000000000000006\n" + BLOCK,
         "1: the width code \"X0\" is not two hex digits and is read as 0x0, so the line is read as the header of a "
         "block without words\n"},
        {"a width code 0O, a letter for a digit", BLOCK + "0O0000000000400000000006\n",
         "4: the width code \"0O\" is not two hex digits and is read as 0x0, so the line is read as the header of a "
         "block without words\n"},
        {"a width code AZ, a hex digit then a letter", BLOCK + "AZ0000000000400000000006\n",
         "4: the width code \"AZ\" is not two hex digits and is read as 0xA0, so the line is read as the header of a "
         "block without words\n"},
        {"a width code 9z, a digit then a small letter", BLOCK + "9z0000000000400000000006\n",
         "4: the width code \"9z\" is not two hex digits and is read as 0x90, so the line is read as the header of a "
         "block without words\n"},
        {"a width code za, small letters", BLOCK + "za0000000000400000000006\n",
         "4: the width code \"za\" is not two hex digits and is read as 0xA, so the line is read as the header of a "
         "block without words\n"},
        // An odd count of digits after it is no header's tags and fields.
        {"a width code X0 before 21 digits", BLOCK + "X0000000000040000000006\n",
         "4: text after the last block, never read as words: \"X0000000000040000000006\"\n"},
        // A letter, then a mark: no slip in a width code, but text.
        {"a letter and a mark before a header's digits", BLOCK + "X-0000000000400000000006\n",
         "4: text after the last block, never read as words: \"X-0000000000400000000006\"\n"},
        // A mark, then a letter: text too, whichever of the two comes first.
        {"a mark and a letter before a header's digits", BLOCK + "#X0000000000400000000006\n",
         "4: text after the last block, never read as words: \"#X0000000000400000000006\"\n"},
        {"a width code ZZ after a block", BLOCK + "ZZ0000000000400000000006\n",
         "4: the width code \"ZZ\" is not two hex digits and is read as 0x0, so the line is read as the header of a "
         "block without words\n"},
        {"a width code 2 and a space", BLOCK + "2 0000000000400000000006\n",
         "4: the width code \"2 \" holds characters that are not hex digits, each read as a 0 digit: 0x20\n"
         "5: quorin stops here: ERROR: Premature EOF in input file\n"},
        {"a comment is text, not a header", BLOCK + "; 00000000000000000006\n#00000000000000000000006\n",
         "4: text after the last block, never read as words: \"; 00000000000000000006\"\n"
         "5: text after the last block, never read as words: \"#00000000000000000000006\"\n"},
        {"an S-record is text, not a header", BLOCK + "S9030000FC\n",
         "4: text after the last block, never read as words: \"S9030000FC\"\n"},
        {"a data line with a space before it, read as a header",
         "200000000000000000000006\n000000000001\n  0000000000AB\n",
         "3: text after the last block, never read as words: \"  0000000000AB\"\n"},
    };
    // One expected text depends on a constant defined elsewhere: the 12289 bytes after the end
    // mark are 3 * CHAR_SOURCE_REFILL + 1, which holds for a refill of 4096. Changing the refill
    // size means changing that number too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findings_of(c.input), c.findings);
    }
}

// Notes beyond what the list holds are counted, and said in one line;
// whether quorin takes the file is said whatever came before it, in the
// last line held.
TEST(StackedCheck, NotesBeyondTheListAreCounted)
{
    // `first` and `verdict` are whole output lines with the file name in front and the line feed
    // at the end, since this test looks at the printed form and not at the notes themselves.
    struct Case {
        const char* what;
        std::string header;  // then `lines` data lines of two notes each
        int lines;
        std::string first;
        std::string verdict;
        int dropped;
    };
    // Both cases are built around a list of 512 notes. 0x601 is 256 * 6 + 1, so the header adds
    // one note to the 2 * 256 of the data lines: 513, and with the verdict 514, of which 2 are
    // dropped. 0x606 is 257 * 6, so the header adds none: 512 notes and the verdict, of which 1 is
    // dropped.
    const Case cases[] = {
        // One reading past the reader's list, and the one the verdict displaces.
        {"more words than the image holds", "200000000000000000000601\n", 256,
         "x.stk:1: the byte count 0x601 is not a multiple of 6: 256 data lines are read, the last byte dropped\n",
         "x.stk:226: word 225: at most 224 words fit the clock image, so quorin refuses the file\n", 2},
        // quorin stops at the 257th line before it is noted: the reader's
        // list is just full.
        {"where quorin stops", "200000000000000000000606\n", 257,
         "x.stk:2: \"0x12\" and \"0x345678\" hold characters that are not hex digits, each read as a 0 digit: the "
         "word is 001200345678\n",
         "x.stk:258: quorin stops here: ERROR: more than 256 words in input file\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input = c.header;
        // Each line gives one note for the two tokens that are not hex digits and one for the
        // ignored third token. A change to this text changes the dropped counts above.
        for (int i = 0; i < c.lines; ++i) input += "0x12 0x345678 more\n";
        const auto check = std::make_unique<StackedCheck>();
        EXPECT_FALSE(check_stacked_bytes(input.data(), input.size(), 0, *check));
        EXPECT_EQ(check->findings.count, MAX_STACKED_NOTES);
        EXPECT_EQ(check->findings.dropped, c.dropped);
        // Both cases end with 256 words: the first announces just that many, and in the second the
        // words stored before the stop at the 257th still count.
        EXPECT_EQ(check->words, 256);
        OutBuffer out;
        put_stacked_findings(out, "x.stk", check->findings);
        // The text is copied out before the buffer is released, so the checks below do not read
        // freed memory.
        const std::string text(out.data, out.size);
        release(out);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.first);
        // The text ends with a line feed, so the search starts one character before it and finds
        // the end of the last line but one. In "a\nbb\nc\n", `last` is 4 and `before` is 1, and
        // the substring from 2 of length 3 is "bb\n", its line feed included.
        const std::size_t last = text.rfind('\n', text.size() - 2);
        const std::size_t before = text.rfind('\n', last - 1);
        EXPECT_EQ(text.substr(before + 1, last - before), c.verdict);
        EXPECT_EQ(text.substr(last + 1),
                  "x.stk: and " + std::to_string(c.dropped) + (c.dropped == 1 ? " more finding\n" : " more findings\n"));
        // One line for each note held, and one for the count of the others.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), MAX_STACKED_NOTES + 1);
    }
}

// A stacked file quorin records, however long, is judged as a whole by a
// check whose memory does not grow with it; one longer than the check's
// bound, or one that cannot be read, has no findings at all.
TEST(StackedCheck, AStreamIsCheckedWholeWithinItsBound)
{
    TempDir dir;
    const std::string block = "200000000000200000000006\n123456789ABC\n";
    const std::string path = dir.file("long.stk");
    write_file(path, std::string(10000000, '\n') + block + "; end\n");
    // Opened in binary mode, so that no C library changes line ends or stops at a 0x1A byte before
    // the check sees them.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const auto check = std::make_unique<StackedCheck>();
    // True although there is a finding: the result says only that the whole stream was read.
    EXPECT_TRUE(check_stacked_stream(file, NO_READ_LIMIT, 0x2000, *check));
    std::fclose(file);
    EXPECT_EQ(lines_of(check->findings), "10000003: text after the last block, never read as words: \"; end\"\n");
    EXPECT_EQ(check->words, 1);

    struct Case {
        const char* what;
        std::uint64_t limit;
        bool read;  // else too large
    };
    std::string bytes = block;
    // The block is 38 bytes long. A limit of 38 still reads it and 37 does not, so the limit is
    // the largest size accepted, and going over it is an error rather than a shortened read.
    const Case cases[] = {
        {"the bound at the file's last byte", bytes.size(), true},
        {"the bound a byte short", bytes.size() - 1, false},
        {"the bound within the first buffer", 10, false},
        {"no bytes", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new stream, because the check reads it forward from where it stands.
        std::FILE* stream = memory_stream(bytes);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(check_stacked_stream(stream, c.limit, 0x2000, *check), c.read);
        std::fclose(stream);
        // The same check object serves all the cases, and it held a finding from the long file
        // above. A count of 0 therefore also shows that each call starts by clearing what the last
        // one left.
        EXPECT_EQ(check->findings.count, 0);
        if (c.read) EXPECT_EQ(check->words, 1);
        else EXPECT_EQ(check->fault.kind, FaultKind::TooLarge);
    }
    // Past a 0x1A mark, the rest is read to be counted, within the bound too.
    std::string marked = block + "\x1A" + std::string(3 * CHAR_SOURCE_REFILL, 'x');
    std::FILE* stream = memory_stream(marked);
    ASSERT_NE(stream, nullptr);
    // The mark lies within the first refill, so a reader that stopped there would succeed. The 3
    // refills of text after it go past the limit of 2, and that has to be reported.
    EXPECT_FALSE(check_stacked_stream(stream, 2 * CHAR_SOURCE_REFILL, 0x2000, *check));
    EXPECT_EQ(check->fault.kind, FaultKind::TooLarge);
    std::fclose(stream);

    // A stream that cannot be read: one open for writing only. (Windows' C
    // library reads such a stream as empty, with no error to tell.)
#ifndef _WIN32
    std::FILE* unreadable = std::fopen(dir.file("written.stk").c_str(), "wb");
    ASSERT_NE(unreadable, nullptr);
    // This failure must be told apart from a file that is too large, hence the check of the
    // fault's kind as well as of the result.
    EXPECT_FALSE(check_stacked_stream(unreadable, NO_READ_LIMIT, 0x2000, *check));
    std::fclose(unreadable);
    EXPECT_EQ(check->findings.count, 0);
    EXPECT_EQ(check->fault.kind, FaultKind::CantRead);
    EXPECT_EQ(check->fault.error, EBADF);  // the system's reason, for the message
#endif
}

// The reader's edge cases, among them lines, tokens and CR LF pairs that
// straddle a refill of its buffer: read from a stream, a buffer at a time,
// each gives the findings it gives in memory.
TEST(StackedCheck, QuorinsSeedsGiveTheSameFindingsFromAStream)
{
    int seeds = 0;
    // The comparison of memory and stream is made inside findings_of, so its return value is not
    // used. The order in which the directory lists its entries does not matter.
    for (const auto& entry : std::filesystem::directory_iterator(QUORIN_SEEDS_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = read_file(entry.path().string());
        // Those 4 bytes are not part of the stacked text and are cut off before the check, which
        // uses the fixed bank address in findings_of. A seed of exactly 4 bytes has no text; it is
        // counted but not checked.
        ASSERT_GE(bytes.size(), 4u);  // BANK_ADDR first
        if (bytes.size() > 4) findings_of(bytes.substr(4));
        ++seeds;
    }
    // Without this, a directory with no seeds in it would let the test pass with nothing compared.
    EXPECT_GT(seeds, 10);
}

TEST(StackedCheck, MoreWordsThanTheImageHoldsIsAFinding)
{
    // 0x546 is 1350, which is 225 * 6: one word more than the image holds.
    std::string input = "200000000000000000000546\n";  // 225 words
    // The decimal number is read as hex digits, which is harmless here since only the number of
    // words matters. The addresses run on from 0, so no word repeats an address and adds a
    // finding.
    for (int i = 0; i < 225; ++i) input += "0000 " + std::to_string(i) + "\n";
    int words = 0;
    EXPECT_EQ(findings_of(input, &words),
              "226: word 225: at most 224 words fit the clock image, so quorin refuses the file\n");
    EXPECT_EQ(words, 225);
}

// Asking for the notes changes nothing of what is read.
TEST(StackedCheck, TheWordsAreThoseQuorinReads)
{
    // The second block holds 0x12 = 18 bytes, three words, and each of its lines is read leniently
    // in a different way: digits that are not hex with an ignored token, a first token that is
    // split, and a second that is cut.
    const std::string input = BLOCK + "200000000000200000000012\n0x12 0x345678 more\n12345\n123456789ABCDEF\n";
    WordTable plain;
    // The reader fills entries from the front and leaves the others as they are, so the table has
    // to be marked empty before it.
    mark_table_empty(plain);
    Fault error{};
    ASSERT_TRUE(read_stacked_bytes(input.data(), input.size(), 0x2000, plain, error));
    const auto check = std::make_unique<StackedCheck>();
    EXPECT_FALSE(check_stacked_bytes(input.data(), input.size(), 0x2000, *check));
    // The check returned false because of its findings. `read` says separately that the reading
    // itself went through, without which the table below would not be worth comparing.
    ASSERT_TRUE(check->read);
    ASSERT_EQ(check->words, 5);
    // The columns are bank flag, address, high part and low part. The flag follows each word's own
    // address against the bank address 0x2000: 1FFF gets 0 and 2000 gets 1. The word 12345 shows
    // the split, with high part 0x1234 and low part 0x5.
    const std::uint32_t expected[][4] = {{0, 0x1FFE, 0x1234, 0x56789ABC}, {0, 0x1FFF, 0x0FED, 0xCBA98765},
                                         {1, 0x2000, 0x0012, 0x00345678}, {1, 0x2001, 0x1234, 0x5},
                                         {1, 0x2002, 0x1234, 0x56789ABC}};
    for (int i = 0; i < 5; ++i) {
        const WordEntry& a = plain[static_cast<std::size_t>(i)];
        const WordEntry& b = check->table[static_cast<std::size_t>(i)];
        EXPECT_EQ(a.bank_flag, expected[i][0]) << i;
        EXPECT_EQ(a.address, expected[i][1]) << i;
        EXPECT_EQ(a.high_part, expected[i][2]) << i;
        EXPECT_EQ(a.low_part, expected[i][3]) << i;
        // The plain table has just been compared with the expected values, so equality here
        // carries them over to the table read with notes.
        EXPECT_TRUE(a.bank_flag == b.bank_flag && a.address == b.address && a.high_part == b.high_part &&
                    a.low_part == b.low_part)
            << i;
    }
}

} // namespace
