#include "srecord_reader.h"

#include <cstdint>
#include <cstring>

#include "srecord_fault.h"
#include "srecord_format.h"
#include "srecord_writer.h"

namespace {

constexpr std::size_t LAST_LINE = DATA_RECORDS + 1;  // the end record's

// What a line that is no data record of the layout is, whole: no room to
// size, nothing to cut.
constexpr char NOT_A_DATA_RECORD[] = "is not an S1 record of 8 bytes";
static_assert(srecord_detail::LayoutText{}.text("is not an ").text(DATA_RECORD_TYPE).text(" record ")
                  .text(RECORD_SIZE_TEXT).is(NOT_A_DATA_RECORD),
              "the message names the layout's record");

struct EndLine {
    char text[END_RECORD_CHARS + LINE_END_CHARS];
};

// The end record as the writer writes it, without its line end.
EndLine end_line()
{
    EndLine line{};
    write_end_record(line.text);
    line.text[END_RECORD_CHARS] = '\0';
    return line;
}

// The record's bytes after its type, two upper-case digits each. True when
// every pair is good. Kept out of line: inlined into the reading loop it
// costs that loop more than the call does (measured with bench/measure.sh).
[[gnu::noinline]] bool decode_record_bytes(const char* digits, std::uint8_t (&bytes)[DATA_RECORD_PAIRS])
{
    int seen = 0;
    for (std::size_t i = 0; i < DATA_RECORD_PAIRS; ++i) bytes[i] = record_byte(digits + 2 * i, seen);
    return only_digits_seen(seen);
}

// The index of the first pair that is not two upper-case digits, in a record
// that decode_record_bytes refused.
std::size_t first_bad_pair(const char* digits)
{
    std::size_t pair = 0;
    while (is_record_byte(digits + 2 * pair)) ++pair;
    return pair;
}

bool is_data_record_type(const char* line) { return std::memcmp(line, DATA_RECORD_TYPE, TYPE_CHARS) == 0; }

// The fields of a record whose digits are all good.
bool check_data_record(const std::uint8_t (&bytes)[DATA_RECORD_PAIRS], std::size_t number, ClockImage& image,
                       Fault& error)
{
    const std::uint8_t* data = bytes + 1 + RECORD_ADDRESS_BYTES;
    const std::size_t offset = (number - 1) * RECORD_DATA_BYTES;
    const auto address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    if (bytes[0] != DATA_RECORD_BYTE_COUNT) {
        set_byte_count_fault(error, number, bytes[0], DATA_RECORD_BYTE_COUNT);
        return false;
    }
    if (address != offset) {
        set_line_fault(error, number, "address %04X, expected %04zX", address, offset);
        return false;
    }
    const std::uint8_t checksum = record_checksum(bytes[0], address, data, RECORD_DATA_BYTES);
    if (data[RECORD_DATA_BYTES] != checksum) {
        set_checksum_fault(error, number, data[RECORD_DATA_BYTES], checksum);
        return false;
    }
    std::memcpy(&image.bytes[offset], data, RECORD_DATA_BYTES);
    return true;
}

// Why a line is not a data record that quick_data_record takes: its length
// or type, else its first bad digit. A record that passes both would have
// been taken, so the first check is the one that names it.
void explain_data_record(const char* line, std::size_t length, std::size_t number, Fault& error)
{
    std::uint8_t bytes[DATA_RECORD_PAIRS];
    if (length == DATA_RECORD_CHARS && is_data_record_type(line) && !decode_record_bytes(line + TYPE_CHARS, bytes)) {
        set_digit_fault(error, number, line + TYPE_CHARS + 2 * first_bad_pair(line + TYPE_CHARS));
        return;
    }
    set_quoted_fault(error, number, line, length, NOT_A_DATA_RECORD);
}

enum class QuickRead {
    Taken,   // a good data record, in the image; `at` is past its line end
    Faulty,  // a data record of good digits whose fields are wrong, said in `error`
    Other,   // any other line, for the careful road
};

// A data record of good digits and its line end, at `at`, found without
// searching for the line end: every good data line of a recording is one.
// For any other line the careful road finds its true end and says what is
// wrong.
QuickRead quick_data_record(const char* text, std::size_t size, std::size_t& at, std::size_t number,
                            ClockImage& image, Fault& error)
{
    const char* line = text + at;
    const std::size_t rest = size - at;
    std::size_t advance = 0;
    if (rest > DATA_RECORD_CHARS && line[DATA_RECORD_CHARS] == '\n') advance = DATA_RECORD_CHARS + 1;
    else if (rest > DATA_RECORD_CHARS + 1 && line[DATA_RECORD_CHARS] == '\r' && line[DATA_RECORD_CHARS + 1] == '\n')
        advance = DATA_RECORD_CHARS + 2;
    if (advance == 0 || !is_data_record_type(line)) return QuickRead::Other;
    std::uint8_t bytes[DATA_RECORD_PAIRS];
    if (!decode_record_bytes(line + TYPE_CHARS, bytes)) return QuickRead::Other;
    if (!check_data_record(bytes, number, image, error)) return QuickRead::Faulty;
    at += advance;
    return QuickRead::Taken;
}

} // namespace

bool read_srecord_image(const char* text, std::size_t size, ClockImage& image, Fault& error)
{
    const EndLine end = end_line();
    std::size_t at = 0;
    for (std::size_t number = 1; number <= LAST_LINE; ++number) {
        const char* line = text + at;
        if (number < LAST_LINE) {
            const QuickRead quick = quick_data_record(text, size, at, number, image, error);
            if (quick == QuickRead::Faulty) return false;
            if (quick == QuickRead::Taken) continue;
        }
        const TextLine read = line_at(text, size, at);
        const std::size_t length = read.length;
        if (read.line_end == 0) {
            const std::size_t rest = length;
            if (rest == 0 && number < LAST_LINE)
                set_line_fault(error, number, "missing; expected %s and the S9 record", DATA_RECORDS_TEXT);
            else if (rest == 0)
                set_line_fault(error, number, "missing the S9 record");
            else if (number == LAST_LINE && rest == END_RECORD_CHARS && std::memcmp(line, end.text, rest) == 0)
                set_line_fault(error, number, "the S9 record has no line end");
            else
                set_unended_fault(error, number, line, rest);
            return false;
        }
        at += length + read.line_end;

        if (number == LAST_LINE) {
            if (length != END_RECORD_CHARS || std::memcmp(line, end.text, length) != 0) {
                char quote[QUOTE_CAPACITY];
                quote_bytes(line, length, quote);
                set_line_fault(error, number, "\"%s\", expected the S9 record \"%s\"", quote, end.text);
                return false;
            }
        } else {
            explain_data_record(line, length, number, error);
            return false;
        }
    }
    if (at != size) {
        set_text_after_end_fault(error, LAST_LINE + 1, END_RECORD_TYPE[1]);
        return false;
    }
    return true;
}
