#include <gtest/gtest.h>

#include <string>

#include "char_source.h"
#include "stacked_reader.h"
#include "test_support.h"

namespace {

// A block header of width code 0x20: start address and byte count of 8 digits.
std::string header(std::uint32_t start, std::uint32_t bytes, const char* end = "\r\n")
{
    char text[32];
    std::snprintf(text, sizeof text, "20000000%08X%08X%s", start, bytes, end);
    return text;
}

void expect_entry(const WordTable& table, int index, std::uint8_t bank, std::uint32_t address,
                  std::uint32_t high, std::uint32_t low)
{
    const WordEntry& e = table[static_cast<std::size_t>(index)];
    EXPECT_EQ(e.bank_flag, bank) << "entry " << index;
    EXPECT_EQ(e.address, address) << "entry " << index;
    EXPECT_EQ(e.high_part, high) << "entry " << index;
    EXPECT_EQ(e.low_part, low) << "entry " << index;
}

BlockHeader parse_header(const std::string& line) { return read_header_line(line.data(), line.size()); }

// The verdict of reading `input` from a stream, as quorin reads it.
struct Read {
    bool read;
    std::string message;
    int words;
};

Read read_verdict(std::string input)
{
    WordTable table;
    mark_table_empty(table);
    std::FILE* stream = memory_stream(input);
    Fault error{};
    const bool read = read_stacked_file(stream, 0, table, error);
    std::fclose(stream);
    return {read, read ? "" : error.text.text, count_words(table)};
}

TEST(StackedReader, WorkedExample)
{
    const WordTable table = read_words(
        "200000000001FFFF0000000C\r\n123456789ABC\r\n0FED CBA98765\r\n", 0x20000);
    expect_entry(table, 0, 0, 0x0001FFFF, 0x1234, 0x56789ABC);
    expect_entry(table, 1, 1, 0x00020000, 0x0FED, 0xCBA98765);
    EXPECT_EQ(count_words(table), 2);
    for (int i = 2; i < WORD_TABLE_SIZE; ++i) EXPECT_EQ(table[static_cast<std::size_t>(i)].bank_flag, BANK_EMPTY);
}

TEST(StackedReader, DataLineTokens)
{
    struct Case {
        std::string line;
        std::uint32_t high, low;
    };
    const Case cases[] = {
        {"123456789ABC", 0x1234, 0x56789ABC},
        {"1234 56789ABC", 0x1234, 0x56789ABC},
        {"  1234\t56789ABC more text", 0x1234, 0x56789ABC},
        {"12 3456789ABC", 0x12, 0x3456789A},
        {"12345", 0x1234, 0x5},
        {"GHIJKLMNOPQR", 0, 0},
        {"1234\r5678", 0x1234, 0x5678},        // a lone CR separates tokens
        {"\v1234\f5678", 0x1234, 0x5678},
        {"12\x80\xFF 56", 0x1200, 0x56},       // bytes above 0x7F belong to tokens
        {"1234 56\0 78", 0x1234, 0x56},        // a NUL ends what the scan sees
        {"1234 5678", 0x1234, 0x5678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const WordTable table = read_words(header(0, 6) + c.line + "\r\n", 0);
        expect_entry(table, 0, 1, 0, c.high, c.low);
    }
}

TEST(StackedReader, BlocksFillConsecutiveEntriesAndFlagEachWordByItsAddress)
{
    const WordTable table = read_words(header(0x1FFE, 18) + "000000000001\r\n000000000002\r\n000000000003\r\n" +
                                           header(0x500, 0) + header(0x500, 5) +
                                           header(0xFFFFFFFF, 13) + "000400000004\n000500000005\n" +
                                           "\r\n\n   \r\n",
                                       0x2000);
    expect_entry(table, 0, 0, 0x1FFE, 0, 1);
    expect_entry(table, 1, 0, 0x1FFF, 0, 2);
    expect_entry(table, 2, 1, 0x2000, 0, 3);
    expect_entry(table, 3, 1, 0xFFFFFFFF, 4, 4);
    expect_entry(table, 4, 0, 0, 5, 5);  // the address wraps
    EXPECT_EQ(count_words(table), 5);
}

TEST(StackedReader, BankAddressZeroPutsEveryWordInBankOne)
{
    const WordTable table = read_words(header(0, 12) + "000000000001\n000000000002", 0);
    expect_entry(table, 0, 1, 0, 0, 1);
    expect_entry(table, 1, 1, 1, 0, 2);  // the last line may lack its line feed
}

TEST(StackedReader, EmptyAndBlankInputsHoldNoWords)
{
    for (std::string input : {std::string(), std::string("\r\n\n \t\r\n"), header(0, 0) + header(4, 5),
                              std::string("\x1A") + header(0, 6) + "000000000001\n"}) {
        EXPECT_EQ(count_words(read_words(input, 0)), 0) << input;
    }
}

TEST(StackedReader, EndOfFileMarkEndsTheInput)
{
    const WordTable table =
        read_words(header(0, 6) + "000000000001\r\n\x1A" + header(0, 6) + "000000000002\r\n", 0);
    EXPECT_EQ(count_words(table), 1);
    // Inside a line it ends that line too: the characters before it count.
    EXPECT_EQ(read_words(header(0, 6) + "1234 5678\x1A" "9ABC", 0)[0].low_part, 0x5678u);
}

TEST(StackedReader, LongLinesSplitAt255Characters)
{
    const std::string first = "1111 22222222" + std::string(255 - 13, ' ');
    const WordTable table = read_words(header(0, 12) + first + "3333 44444444\r\n", 0);
    expect_entry(table, 0, 1, 0, 0x1111, 0x22222222);
    expect_entry(table, 1, 1, 1, 0x3333, 0x44444444);

    // Exactly 255 characters before the line feed: the line feed is an empty
    // line, which is a block without words after a block's last data line.
    const std::string full = "5555 66666666" + std::string(255 - 13, ' ');
    EXPECT_EQ(count_words(read_words(header(0, 6) + full + "\n" + header(9, 6) + "000700000007\n", 0)), 2);
}

TEST(StackedReader, HeaderFields)
{
    struct Case {
        std::string line;
        std::uint8_t width_code;
        std::uint32_t start, bytes;
        std::array<std::uint8_t, 3> tags = {0, 0, 0};
    };
    const Case cases[] = {
        {"200000000001FFFF0000000C\r\n", 0x20, 0x1FFFF, 12},
        {"20A1B2C30001FFFF0000000C\r\n", 0x20, 0x1FFFF, 12, {0xA1, 0xB2, 0xC3}},  // tag bytes, read and not used
        {"200000000000000018\n", 0x20, 0, 0x180},          // the line feed is one more zero digit
        {"200000000000000018\r\n", 0x20, 0, 0x180},        // so is a CR LF, read as one line feed
        {"200000000000000018", 0x20, 0, 0x18},             // not at the end of the file
        {"200000000000001\r0000000C\n", 0x20, 0x10, 12},   // a lone CR is a zero digit
        {std::string("2000000000\0" "000010000000C\n", 25), 0x20, 0, 12},  // NUL ends its own field only
        {"24000000100000010000000006\n", 0x24, 0x10, 6},   // W = 9 keeps the last 8 digits
        {"0C000000456070\n", 0x0C, 0x456, 0x70},           // W = 3
        {"03FFFFFFFFFFFFFFFF\n", 0x03, 0, 0, {0xFF, 0xFF, 0xFF}},              // width code below 4: no words
        {"20000000001\n", 0x20, 0x10, 0},                  // byte count begins past the line's end
        {"2000\n", 0x20, 0, 0},                            // so does the start address
        {"20000000\n", 0x20, 0, 0},
        {"2\n", 0x20, 0, 0},
        {"\xFF\xFF\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BlockHeader h = parse_header(c.line);
        EXPECT_EQ(h.width_code, c.width_code);
        EXPECT_EQ(h.tag_bytes, c.tags);
        EXPECT_EQ(h.start_address, c.start);
        EXPECT_EQ(h.byte_count, c.bytes);
    }
}

TEST(StackedReader, HeaderWhoseLineFeedIsADigitAnnouncesItsWords)
{
    std::string input = "200000000000000018\n";
    for (int i = 0; i < 0x180 / 6; ++i) input += "0000 " + std::to_string(i) + "\n";
    const WordTable table = read_words(input, 0);
    EXPECT_EQ(count_words(table), 64);
    EXPECT_EQ(table[63].low_part, 0x63u);
}

TEST(StackedReader, FillsAllTableEntries)
{
    std::string input = header(0, 256 * 6);
    for (int i = 0; i < 256; ++i) input += "0001 0000" + std::to_string(i % 10) + "\n";
    const WordTable table = read_words(input, 0);
    EXPECT_EQ(count_words(table), 256);
    expect_entry(table, 255, 1, 255, 1, 5);
}

// The reader refills its buffer every CHAR_SOURCE_REFILL bytes: a header
// line, a data token and a CR LF pair that straddle a refill read as they do
// anywhere else.
TEST(StackedReader, LinesAcrossTheRefillBoundary)
{
    for (const char* end : {"\r\n", "\n"}) {
        const std::string word_block = header(0x2000, 12, end) + "1234 56789ABC" + end + "0FED CBA98765" + end;
        // With LF line ends, 23 and 51 put a field's and a token's last digit
        // first in the refilled buffer, just before its line feed.
        for (std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{23}, std::size_t{24},
                                std::size_t{25}, std::size_t{26 + 7}, std::size_t{26 + 14}, std::size_t{26 + 15},
                                std::size_t{51}}) {
            SCOPED_TRACE(std::to_string(cut) + (end[0] == '\r' ? " CR LF" : " LF"));
            // Blank lines are blocks without words: they move the block so
            // that the refill falls `cut` bytes into it.
            std::string input(CHAR_SOURCE_REFILL - cut, '\n');
            input += word_block;
            const WordTable table = read_words(input, 0x2001);
            ASSERT_EQ(count_words(table), 2);
            expect_entry(table, 0, 0, 0x2000, 0x1234, 0x56789ABC);
            expect_entry(table, 1, 1, 0x2001, 0x0FED, 0xCBA98765);
        }
    }
}

// The faults that stop the run, each with quorin's message; the words
// before the fault stay stored.
TEST(StackedReader, Faults)
{
    struct Case {
        const char* name;
        std::string input;
        const char* message;
        int words;
    };
    std::string too_many = header(0, 257 * 6);
    for (int i = 0; i < 257; ++i) too_many += "0001 00000001\n";
    const Case cases[] = {
        {"ends after header", header(0, 6), "Premature EOF in input file", 0},
        {"ends inside block", header(0, 12) + "000000000001\r\n", "Premature EOF in input file", 1},
        {"mark inside block", header(0, 12) + "000000000001\r\n\x1A" "000000000002\r\n",
         "Premature EOF in input file", 1},
        {"one token", header(0, 6) + "1234\r\n", "data format in input file", 0},
        {"blank data line", header(0, 12) + "000000000001\r\n\r\n000000000002\r\n",
         "data format in input file", 1},
        {"NUL before second token", header(0, 6) + std::string("1234\0 5678\n", 11),
         "data format in input file", 0},
        {"255 characters then more data", header(0, 12) + "1234 5678" + std::string(246, ' ') + "\n000000000002\n",
         "data format in input file", 1},
        {"257 words", too_many, "more than 256 words in input file", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = read_verdict(c.input);
        EXPECT_FALSE(read.read);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.words, c.words);
    }
    const Read good = read_verdict(header(0, 6) + "000000000001");
    EXPECT_TRUE(good.read);
    EXPECT_EQ(good.words, 1);
}

} // namespace
