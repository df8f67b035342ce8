// The check of a stacked file: every reading that differs from what the text
// plainly says, at its line, with the words read exactly as quorin reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "report.h"
#include "stacked_check.h"
#include "stacked_reader.h"

namespace {

const std::string BLOCK = "2000000000001FFE0000000C\r\n123456789ABC\r\n0FED CBA98765\r\n";

// The findings as "LINE: text" lines.
std::string findings_of(const std::string& input, int* words = nullptr)
{
    const auto check = std::make_unique<StackedCheck>();
    const bool clean = check_stacked_bytes(input.data(), input.size(), 0x2000, *check);
    std::string lines;
    for (int i = 0; i < check->findings.count; ++i) {
        const StackedNote& note = check->findings.notes[static_cast<std::size_t>(i)];
        lines += std::to_string(note.line) + ": " + note.text.text + "\n";
    }
    EXPECT_EQ(clean, lines.empty());
    if (words != nullptr) *words = check->words;
    return lines;
}

TEST(StackedCheck, FilesReadAsTheirTextSaysHaveNoFindings)
{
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
    };
    for (const std::string& input : clean) {
        SCOPED_TRACE(input);
        int words = 0;
        EXPECT_EQ(findings_of(input, &words), "");
        EXPECT_GT(words, 0);
    }
}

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
        {"an address wider than a frame", "200000000100000000000006\n000000000001\n",
         "2: address 0x1000000 has more bits than the 24 a frame carries: the word is written at 000000\n"},
        {"text after the last block", BLOCK + "\r\n; end\r\n",
         "5: text after the last block, never read as words: \"; end\"\n"},
        {"text after the end mark", BLOCK + "\x1A" "200000000000000000000006\n000000000009\n",
         "4: a byte 0x1A ends the input here: the 38 bytes after it are never read\n"},
        {"a line of more than 255 characters", header + "1234 5678" + std::string(246, ' ') + "9\n",
         "2: a line of more than 255 characters: from its character 256 on it is read as one more line\n"
         "2: read as the header of a block without words: \"9\"\n"},
        {"a premature end", "200000000000000000000012\n000000000001\n",
         "3: quorin stops here: ERROR: Premature EOF in input file\n"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findings_of(c.input), c.findings);
    }
}

// Notes beyond what the list holds are counted, and said in one line.
TEST(StackedCheck, NotesBeyondTheListAreCounted)
{
    std::string input = "200000000000000000000601\n";  // 256 words and a byte over
    for (int i = 0; i < 256; ++i) input += "0x12 0x345678 more\n";
    const auto check = std::make_unique<StackedCheck>();
    EXPECT_FALSE(check_stacked_bytes(input.data(), input.size(), 0, *check));
    EXPECT_EQ(check->findings.count, MAX_STACKED_NOTES);
    // One reading past the reader's list, and the word count's finding.
    EXPECT_EQ(check->findings.dropped, 2);
    EXPECT_EQ(check->words, 256);
    OutBuffer out;
    put_stacked_findings(out, "x.stk", check->findings);
    const std::string text(out.data, out.size);
    release(out);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "x.stk:1: the byte count 0x601 is not a multiple of 6: 256 data lines are read, the last byte dropped\n");
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "x.stk: and 2 more findings\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), MAX_STACKED_NOTES + 1);

    check->findings.count = 0;
    check->findings.dropped = 1;
    OutBuffer one;
    put_stacked_findings(one, "x.stk", check->findings);
    EXPECT_EQ(std::string(one.data, one.size), "x.stk: and 1 more finding\n");
    release(one);
}

TEST(StackedCheck, MoreWordsThanTheImageHoldsIsAFinding)
{
    std::string input = "200000000000000000000546\n";  // 225 words
    for (int i = 0; i < 225; ++i) input += "0000 " + std::to_string(i) + "\n";
    int words = 0;
    EXPECT_EQ(findings_of(input, &words),
              "226: word 225: at most 224 words fit the clock image, so quorin refuses the file\n");
    EXPECT_EQ(words, 225);
}

// Asking for the notes changes nothing of what is read.
TEST(StackedCheck, TheWordsAreThoseQuorinReads)
{
    const std::string input = BLOCK + "200000000000200000000012\n0x12 0x345678 more\n12345\n123456789ABCDEF\n";
    WordTable plain;
    mark_table_empty(plain);
    Message error{};
    ASSERT_TRUE(read_stacked_bytes(input.data(), input.size(), 0x2000, plain, error));
    const auto check = std::make_unique<StackedCheck>();
    EXPECT_FALSE(check_stacked_bytes(input.data(), input.size(), 0x2000, *check));
    ASSERT_TRUE(check->read);
    ASSERT_EQ(check->words, 5);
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
        EXPECT_TRUE(a.bank_flag == b.bank_flag && a.address == b.address && a.high_part == b.high_part &&
                    a.low_part == b.low_part)
            << i;
    }
}

} // namespace
