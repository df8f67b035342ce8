#include "stacked_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "char_source.h"
#include "hex_digits.h"
#include "hex_field.h"
#include "stacked_notes.h"
#include "text_shapes.h"

namespace {

constexpr int LINE_CAPACITY = 255;  // characters of a line, its line feed included
constexpr int WORD_BYTES = 6;
constexpr std::int16_t HIGH_TOKEN_LENGTH = 4;
constexpr std::int16_t LOW_TOKEN_LENGTH = 8;
constexpr int VALUE_DIGITS = 8;  // of a longer field, the last 8 digits count
static_assert(FIRST_LINE_CAPACITY == LINE_CAPACITY, "the first line is kept whole");

// Header positions: width code and three tag bytes of 2 characters, then
// the start address and the byte count of W characters each.
constexpr int WIDTH_CODE_AT = 0;
constexpr int TAG_BYTES_AT = 2;
constexpr std::int16_t BYTE_FIELD_LENGTH = 2;
constexpr int START_ADDRESS_AT = 8;

struct Line {
    std::array<char, LINE_CAPACITY + 1> text;  // NUL after the last character
    int length;
};

struct Reader {
    CharSource source;
    StackedNotes* notes;  // nullptr: nothing is noted
    int line;             // the file line of the line read last, counted by line feeds
    int next_line;        // the file line the next one begins on
    bool cut_line;        // the line read last was cut at LINE_CAPACITY
    int next_word_index;
};

enum class LineRead { Line, End, Failed };

void note(Reader& reader, int line, NoteKind kind, const char* format, ...) PRINTF_FORMAT(4, 5);
void note(Reader& reader, int line, NoteKind kind, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    add_note_v(*reader.notes, line, kind, format, args);
    va_end(args);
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

struct Quote {
    char text[QUOTE_CAPACITY];
};

Quote quoted(const char* begin, const char* end)
{
    Quote quote;
    quote_bytes(begin, static_cast<std::size_t>(end - begin), quote.text);
    return quote;
}

// Inlined into both callers: a call per line costs quorin more than all
// the rest of its reading does.
[[gnu::always_inline]] inline LineRead read_line(Reader& reader, Line& line)
{
    int length = 0;
    while (length < LINE_CAPACITY) {
        const int c = next_char(reader.source);
        if (c == END_OF_INPUT) break;
        line.text[length++] = static_cast<char>(c);
        if (c == LINE_FEED) break;
    }
    line.text[length] = '\0';
    line.length = length;
    if (reader.source.read_failed) return LineRead::Failed;
    if (length == 0) return LineRead::End;
    reader.line = reader.next_line;
    if (line.text[length - 1] == '\n') ++reader.next_line;
    if (reader.notes != nullptr && reader.cut_line)
        note(reader, reader.line, NoteKind::Misread,
             "a line of more than %d characters: from its character %d on it is read as one more line", LINE_CAPACITY,
             LINE_CAPACITY + 1);
    reader.cut_line = length == LINE_CAPACITY && line.text[length - 1] != '\n';
    return LineRead::Line;
}

bool fault(Fault& error, int line, const char* text)
{
    set_fault(error, at_line(line), "%s", text);
    return false;
}

bool read_failure(Reader& reader, Fault& error)
{
    set_system_fault(error, FaultKind::CantRead, at_line(reader.next_line), reader.source.read_error,
                     "can't read input file");
    return false;
}

// A field that begins past the end of its line reads as 0, from the line's
// own NUL; one that begins inside it reads what is there, up to the line's
// end or a NUL.
std::uint32_t header_field(const Line& line, int first, std::int16_t width)
{
    return parse_hex_field(&line.text[static_cast<std::size_t>(std::min(first, line.length))], width);
}

bool has_non_digit(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (digit_value(*p) < 0) return true;
    return false;
}

// What a header field plainly says differs from what it reads as: a
// character that is no hex digit, a NUL byte that ends it early, digits
// beyond the last 8, no text at all. Empty when the field reads as it looks.
void field_misread(const Line& line, int first, std::int16_t width, std::uint32_t value, const char* what,
                   Message& misread)
{
    misread.text[0] = '\0';
    if (first >= line.length) {
        set_message(misread, "the line ends before its %s, which is read as 0", what);
        return;
    }
    const char* begin = &line.text[first];
    const char* end = begin;
    while (end - begin < width && *end != '\0') ++end;
    // The line's own NUL comes after its last character: one before the
    // field's width is over is a byte of the line.
    const char* field_end = begin + std::min<int>(width, line.length - first);
    const bool not_hex = has_non_digit(begin, end);
    bool dropped = false;
    for (std::ptrdiff_t n = 0; n < (end - begin) - VALUE_DIGITS; ++n) dropped |= digit_value(begin[n]) > 0;
    if (end < field_end)
        set_message(misread,
                    "the %s \"%s\" holds characters that are not hex digits, and its NUL byte ends what is read "
                    "of it: 0x%X",
                    what, quoted(begin, field_end).text, value);
    else if (not_hex)
        set_message(misread, "the %s \"%s\" holds characters that are not hex digits, each read as a 0 digit: 0x%X",
                    what, quoted(begin, end).text, value);
    else if (dropped)
        set_message(misread, "the %s \"%s\" has more than %d digits, and only the last %d count: 0x%X", what,
                    quoted(begin, end).text, VALUE_DIGITS, VALUE_DIGITS, value);
}

bool is_blank(const Line& line)
{
    for (int i = 0; i < line.length; ++i)
        if (!is_space(line.text[static_cast<std::size_t>(i)])) return false;
    return true;
}

// The end of a line's text before its line end and trailing whitespace.
const char* text_end(const Line& line)
{
    const char* end = &line.text[static_cast<std::size_t>(line.length)];
    while (end > line.text.data() && is_space(end[-1])) --end;
    return end;
}

bool is_letter_or_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}


// Why a line that looks like a header is read as the header of a block
// without words, for the causes a hand edit leaves: a UTF-8 byte-order mark
// ahead of the first line (a Windows editor's default), whitespace ahead of
// the width code, a letter in the width code. Empty for any other line,
// which is named by its text.
void misread_header(const Line& line, bool first, Message& why)
{
    why.text[0] = '\0';
    const char* begin = line.text.data();
    const char* end = text_end(line);
    if (first && begins_with_byte_order_mark(begin, static_cast<std::size_t>(line.length))) {
        set_message(why,
                    "a UTF-8 byte-order mark: quorin reads its three bytes as header text; save the file without it");
        return;
    }
    const Quote code = quoted(begin, begin + std::min<int>(line.length, BYTE_FIELD_LENGTH));
    const unsigned value = parse_hex_field(begin, BYTE_FIELD_LENGTH);
    if (is_space(*begin) && reads_as_header(skip_space(begin), end)) {
        set_message(why,
                    "whitespace before the header: quorin takes the line's first two characters, \"%s\", as its "
                    "width code, read as 0x%X, so the line is read as the header of a block without words",
                    code.text, value);
        return;
    }
    // A letter where a digit belongs (X0, ZZ, O0) is a slip; a comment's
    // mark (; or #) begins text, and an S-record (S0 to S9, then hex digits)
    // is a line of another file: neither is a header with a bad width code.
    // A line shorter than the code holds its NUL in it, and no tags after it.
    const bool code_mistyped = is_letter_or_digit(begin[0]) && is_letter_or_digit(begin[1]) &&
                               has_non_digit(begin, begin + BYTE_FIELD_LENGTH);
    const bool record = looks_like_srecord(begin, static_cast<std::size_t>(end - begin));
    const char* rest = begin + BYTE_FIELD_LENGTH;
    // The tag bytes and two fields of one width: an even count, 8 at least.
    const bool tags_and_fields = end - rest >= START_ADDRESS_AT && (end - rest) % 2 == 0 && !has_non_digit(rest, end);
    if (code_mistyped && !record && tags_and_fields)
        set_message(why,
                    "the width code \"%s\" is not two hex digits and is read as 0x%X, so the line is read as the "
                    "header of a block without words",
                    code.text, value);
}

void note_header(Reader& reader, const Line& line, const BlockHeader& header, bool first)
{
    const std::int16_t width = header.width_code >> 2;
    if (is_blank(line)) return;
    Message width_misread;
    Message start_misread;
    Message count_misread;
    field_misread(line, WIDTH_CODE_AT, BYTE_FIELD_LENGTH, header.width_code, "width code", width_misread);
    field_misread(line, START_ADDRESS_AT, width, header.start_address, "start address", start_misread);
    field_misread(line, START_ADDRESS_AT + width, width, header.byte_count, "byte count", count_misread);
    const bool plain = width_misread.text[0] == '\0' && start_misread.text[0] == '\0' && count_misread.text[0] == '\0';
    if (width == 0 || (header.byte_count / WORD_BYTES == 0 && !plain)) {
        Message misread;
        misread_header(line, first, misread);
        if (misread.text[0] != '\0') {
            note(reader, reader.line, NoteKind::Misread, "%s", misread.text);
            return;
        }
        // Not a header, though read as one: what it is depends on whether
        // words follow, which the check knows once the file is read.
        note(reader, reader.line, NoteKind::SkippedLine, "%s", quoted(line.text.data(), text_end(line)).text);
        return;
    }
    for (const Message* misread : {&width_misread, &start_misread, &count_misread})
        if (misread->text[0] != '\0') note(reader, reader.line, NoteKind::Misread, "%s", misread->text);
    if (header.byte_count % WORD_BYTES != 0)
        note(reader, reader.line, NoteKind::Misread,
             "the byte count 0x%X is not a multiple of %d: %u data lines are read, the %s",
             header.byte_count, WORD_BYTES, header.byte_count / WORD_BYTES,
             header.byte_count % WORD_BYTES == 1 ? "last byte dropped" : "last bytes dropped");
    // What follows the byte count, if the line goes on past it: nothing
    // beyond the line's own NUL is read.
    const int after = std::min(START_ADDRESS_AT + 2 * width, line.length);
    const char* rest = skip_space(&line.text[static_cast<std::size_t>(after)]);
    const char* end = text_end(line);
    if (rest < end)
        note(reader, reader.line, NoteKind::Misread, "text after the byte count is ignored: \"%s\"",
             quoted(rest, end).text);
}

struct Tokens {
    const char* high;
    const char* high_end;
    const char* low;
    const char* low_end;
};

// The two tokens of a data line: up to 4 characters for bits 47..32, then up
// to 8 for bits 31..0. False when the line has fewer than two tokens.
bool scan_data_line(const Line& line, Tokens& tokens)
{
    tokens.high = skip_space(line.text.data());
    tokens.high_end = token_end(tokens.high, HIGH_TOKEN_LENGTH);
    tokens.low = skip_space(tokens.high_end);
    tokens.low_end = token_end(tokens.low, LOW_TOKEN_LENGTH);
    return tokens.high_end != tokens.high && tokens.low_end != tokens.low;
}

// Twelve digits without a gap are the word whole; any other run longer than
// the first token's 4 characters is split where the token is cut.
void note_data_line(Reader& reader, const Line& line, const Tokens& t, std::uint32_t high_part, std::uint32_t low_part)
{
    constexpr int JOINED_LENGTH = HIGH_TOKEN_LENGTH + LOW_TOKEN_LENGTH;
    const int at = reader.line;
    const bool joined = t.low == t.high_end;
    const char* run_end = token_end(t.low_end, LINE_CAPACITY);  // the rest of the second token's run
    if (joined && run_end == t.low_end && t.low_end - t.high != JOINED_LENGTH)
        note(reader, at, NoteKind::Misread,
             "\"%s\" is cut after its %dth character and read as two tokens, %s and %s",
             quoted(t.high, t.low_end).text, HIGH_TOKEN_LENGTH, quoted(t.high, t.high_end).text,
             quoted(t.low, t.low_end).text);
    if (run_end != t.low_end)
        note(reader, at, NoteKind::Misread, "\"%s\" is cut after %d characters: \"%s\" is ignored",
             quoted(joined ? t.high : t.low, run_end).text, joined ? JOINED_LENGTH : LOW_TOKEN_LENGTH,
             quoted(t.low_end, run_end).text);
    if (has_non_digit(t.high, t.high_end) || has_non_digit(t.low, t.low_end))
        note(reader, at, NoteKind::Misread,
             "\"%s\" and \"%s\" hold characters that are not hex digits, each read as a 0 digit: the word is %04X%08X",
             quoted(t.high, t.high_end).text, quoted(t.low, t.low_end).text, high_part, low_part);
    const char* rest = run_end;
    while (*rest != '\0' && is_space(*rest)) ++rest;
    const char* end = text_end(line);
    if (rest < end) {
        if (*rest == '\0')
            note(reader, at, NoteKind::Misread, "a NUL byte ends what is read of the line: \"%s\" is ignored",
                 quoted(rest, end).text);
        else
            note(reader, at, NoteKind::Misread, "text after the second token is ignored: \"%s\"", quoted(rest, end).text);
    }
}

// The next line as a block's header: LineRead::Line when one was read, End
// when there is no further line, Failed at a read error.
LineRead read_block_header(Reader& reader, BlockHeader& header)
{
    Line line;
    const LineRead read = read_line(reader, line);
    if (read != LineRead::Line) return read;
    header.width_code = static_cast<std::uint8_t>(header_field(line, WIDTH_CODE_AT, BYTE_FIELD_LENGTH));
    int tag_at = TAG_BYTES_AT;
    for (std::uint8_t& tag : header.tag_bytes) {
        tag = static_cast<std::uint8_t>(header_field(line, tag_at, BYTE_FIELD_LENGTH));
        tag_at += BYTE_FIELD_LENGTH;
    }
    const std::int16_t width = header.width_code >> 2;
    header.start_address = header_field(line, START_ADDRESS_AT, width);
    header.byte_count = header_field(line, START_ADDRESS_AT + width, width);
    if (reader.notes != nullptr) {
        StackedNotes& notes = *reader.notes;
        const bool first = notes.first_line_length == 0;
        if (first) {
            std::memcpy(notes.first_line.data(), line.text.data(), static_cast<std::size_t>(line.length));
            notes.first_line_length = line.length;
        }
        note_header(reader, line, header, first);
    }
    return LineRead::Line;
}

// The block's data lines into the table from entry `next_word_index` on.
bool read_block_words(Reader& reader, const BlockHeader& header, std::uint32_t bank_address, WordTable& table,
                      Fault& error)
{
    std::uint32_t address = header.start_address;
    for (std::uint32_t n = header.byte_count / WORD_BYTES; n > 0; --n, ++address) {
        Line line;
        const LineRead read = read_line(reader, line);
        if (read == LineRead::Failed) return read_failure(reader, error);
        if (read == LineRead::End) {
            if (reader.notes != nullptr) reader.notes->stopped_at_mark = bytes_from_mark(reader.source).size > 0;
            return fault(error, reader.next_line, "Premature EOF in input file");
        }
        Tokens tokens;
        if (!scan_data_line(line, tokens)) return fault(error, reader.line, "data format in input file");
        if (reader.next_word_index == WORD_TABLE_SIZE)
            return fault(error, reader.line, "more than 256 words in input file");
        const std::uint32_t high_part = parse_hex_field(tokens.high, static_cast<std::int16_t>(tokens.high_end - tokens.high));
        const std::uint32_t low_part = parse_hex_field(tokens.low, static_cast<std::int16_t>(tokens.low_end - tokens.low));
        if (reader.notes != nullptr) {
            note_data_line(reader, line, tokens, high_part, low_part);
            reader.notes->word_lines[static_cast<std::size_t>(reader.next_word_index)] = reader.line;
        }
        WordEntry& entry = table[static_cast<std::size_t>(reader.next_word_index++)];
        entry.bank_flag = address >= bank_address ? 1 : 0;
        entry.address = address;
        entry.low_part = low_part;
        entry.high_part = high_part;
    }
    return true;
}

// Whitespace and more 0x1A bytes, as a sector padded out, are no text.
bool holds_text(const unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (!is_space(static_cast<char>(bytes[i])) && bytes[i] != END_OF_FILE_MARK) return true;
    return false;
}

void note_bytes_after_mark(Reader& reader)
{
    const HeldBytes held = bytes_from_mark(reader.source);
    if (held.size == 0) return;
    std::uint64_t after = held.size - 1;
    bool text = holds_text(held.bytes + 1, held.size - 1);
    // Of a file, the rest is read too, only to be counted.
    for (HeldBytes more = read_past_mark(reader.source); more.size > 0; more = read_past_mark(reader.source)) {
        after += more.size;
        text = text || holds_text(more.bytes, more.size);
    }
    if (text)
        note(reader, reader.next_line, NoteKind::Misread,
             "a byte 0x1A ends the input here: the %llu bytes after it are never read",
             static_cast<unsigned long long>(after));
}

void open_reader(Reader& reader, StackedNotes* notes)
{
    reader.notes = notes;
    reader.next_line = 1;
    reader.line = reader.next_line;  // nothing reads it before the first line sets it
    reader.cut_line = false;
    reader.next_word_index = 0;
    if (notes != nullptr) clear_notes(*notes);
}

bool read_blocks(Reader& reader, std::uint32_t bank_address, WordTable& table, Fault& error)
{
    BlockHeader header;
    for (;;) {
        const LineRead read = read_block_header(reader, header);
        if (read == LineRead::End) break;
        if (read == LineRead::Failed) return read_failure(reader, error);
        if (!read_block_words(reader, header, bank_address, table, error)) return false;
    }
    if (reader.notes != nullptr) note_bytes_after_mark(reader);
    return true;
}

} // namespace

bool reads_as_header(const char* begin, const char* end)
{
    if (end - begin < BYTE_FIELD_LENGTH || has_non_digit(begin, end)) return false;
    const int width = static_cast<int>(parse_hex_field(begin, BYTE_FIELD_LENGTH)) >> 2;
    return width > 0 && end - begin >= START_ADDRESS_AT + 2 * width;
}

bool read_stacked_file(std::FILE* input, std::uint32_t bank_address, WordTable& table,
                       Fault& error)
{
    Reader reader;
    open_char_source(reader.source, input);
    open_reader(reader, nullptr);
    return read_blocks(reader, bank_address, table, error);
}

bool read_stacked_stream(std::FILE* input, std::uint64_t limit, std::uint32_t bank_address, WordTable& table,
                         Fault& error, StackedNotes& notes)
{
    Reader reader;
    open_char_source(reader.source, input, limit);
    open_reader(reader, &notes);
    const bool read = read_blocks(reader, bank_address, table, error);
    if (reader.source.read_failed) return read_failure(reader, error);
    if (reader.source.past_limit) {
        set_system_fault(error, FaultKind::TooLarge, whole_file(), 0, "more bytes than the bound");
        return false;
    }
    return read;
}

bool read_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, WordTable& table,
                        Fault& error, StackedNotes* notes)
{
    Reader reader;
    open_memory_source(reader.source, bytes, size);
    open_reader(reader, notes);
    return read_blocks(reader, bank_address, table, error);
}

BlockHeader read_header_line(const char* bytes, std::size_t size)
{
    Reader reader;
    open_memory_source(reader.source, bytes, size);
    open_reader(reader, nullptr);
    BlockHeader header{};
    read_block_header(reader, header);
    return header;
}
