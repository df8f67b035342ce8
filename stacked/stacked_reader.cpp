#include "stacked_reader.h"

#include "fail.h"
#include "hex_field.h"

namespace {

constexpr int WORD_BYTES = 6;
constexpr std::int16_t HIGH_TOKEN_LENGTH = 4;
constexpr std::int16_t LOW_TOKEN_LENGTH = 8;

// Header positions: width code and three tag bytes of 2 characters, then
// the start address and the byte count of W characters each.
constexpr int WIDTH_CODE_AT = 0;
constexpr int TAG_BYTES_AT = 2;
constexpr std::int16_t BYTE_FIELD_LENGTH = 2;
constexpr int START_ADDRESS_AT = 8;

// A field that begins past the end of its line reads as 0; one that begins
// inside it reads what is there, up to the line's end or a NUL.
std::uint32_t header_field(const Line& line, int first, std::int16_t width)
{
    if (first >= line.length) return 0;
    return parse_hex_field(&line.text[first], width);
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* skip_space(const char* p)
{
    while (is_space(*p)) ++p;
    return p;
}

// The end of the token at p, cut after `limit` characters. A NUL ends it.
const char* token_end(const char* p, int limit)
{
    while (limit > 0 && *p != '\0' && !is_space(*p)) ++p, --limit;
    return p;
}

} // namespace

bool read_line(CharSource& input, Line& line)
{
    int length = 0;
    while (length < LINE_CAPACITY) {
        const int c = next_char(input);
        if (c == END_OF_INPUT) break;
        line.text[length++] = static_cast<char>(c);
        if (c == LINE_FEED) break;
    }
    line.text[length] = '\0';
    line.length = length;
    return length > 0;
}

bool scan_data_line(const Line& line, std::uint32_t& high_part, std::uint32_t& low_part)
{
    const char* high = skip_space(line.text.data());
    const char* high_end = token_end(high, HIGH_TOKEN_LENGTH);
    const char* low = skip_space(high_end);
    const char* low_end = token_end(low, LOW_TOKEN_LENGTH);
    if (high_end == high || low_end == low) return false;
    high_part = parse_hex_field(high, static_cast<std::int16_t>(high_end - high));
    low_part = parse_hex_field(low, static_cast<std::int16_t>(low_end - low));
    return true;
}

int read_block_header(CharSource& input, BlockHeader& header)
{
    Line line;
    if (!read_line(input, line)) return -1;
    header.width_code = static_cast<std::uint8_t>(
        header_field(line, WIDTH_CODE_AT, BYTE_FIELD_LENGTH));
    for (std::size_t i = 0; i < header.tag_bytes.size(); ++i)
        header.tag_bytes[i] = static_cast<std::uint8_t>(header_field(
            line, TAG_BYTES_AT + static_cast<int>(i) * BYTE_FIELD_LENGTH, BYTE_FIELD_LENGTH));
    const std::int16_t width = header.width_code >> 2;
    header.start_address = header_field(line, START_ADDRESS_AT, width);
    header.byte_count = header_field(line, START_ADDRESS_AT + width, width);
    return 0;
}

int read_block_words(CharSource& input, const BlockHeader& header,
                     std::uint32_t bank_address, WordTable& table, int& next_word_index)
{
    std::uint32_t address = header.start_address;
    for (std::uint32_t n = header.byte_count / WORD_BYTES; n > 0; --n, ++address) {
        Line line;
        if (!read_line(input, line)) fail("ERROR: Premature EOF in input file\n");
        std::uint32_t high_part;
        std::uint32_t low_part;
        if (!scan_data_line(line, high_part, low_part)) return -1;
        if (next_word_index == WORD_TABLE_SIZE)
            fail("ERROR: more than 256 words in input file\n");
        WordEntry& entry = table[next_word_index++];
        entry.bank_flag = address >= bank_address ? 1 : 0;
        entry.address = address;
        entry.low_part = low_part;
        entry.high_part = high_part;
    }
    return 0;
}

namespace {

void read_blocks(CharSource& source, std::uint32_t bank_address, WordTable& table)
{
    int next_word_index = 0;
    BlockHeader header;
    while (read_block_header(source, header) == 0) {
        if (read_block_words(source, header, bank_address, table, next_word_index) != 0)
            fail("ERROR: data format in input file\n");
    }
}

} // namespace

void read_stacked_file(std::FILE* input, const char* name, std::uint32_t bank_address,
                       WordTable& table)
{
    CharSource source;
    open_char_source(source, input, name);
    read_blocks(source, bank_address, table);
}

void read_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, WordTable& table)
{
    CharSource source;
    open_memory_source(source, bytes, size);
    read_blocks(source, bank_address, table);
}
