#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "decimal_digits.h"
#include "frame_layout.h"
#include "hex_digits.h"
#include "srecord_format.h"

// Formatted by hand into the buffer: a report has a line for each of up to
// 452 scans, and printf would cost more than reading the whole recording.

namespace {

char* put_hex(char* at, std::uint64_t value, int digits)
{
    for (int d = digits - 1; d >= 0; --d) *at++ = HEX_DIGITS[value >> (4 * d) & 15];
    return at;
}

const char* role_name(ScanRole role)
{
    switch (role) {
    case ScanRole::PreambleFrame: return "preamble frame";
    case ScanRole::SetupFrame: return "setup frame   ";
    case ScanRole::StrobeFrame: return "strobe frame  ";
    case ScanRole::ClosingFrame: return "closing frame ";
    default: return "instruction";
    }
}

// The widest line of a report: a frame's, with the widest clocks, role,
// index and bank. A word line and an instruction scan's are shorter.
constexpr char WIDEST_SCAN_LINE[] =
    "  clocks 131071-131071  preamble frame index 255 bank 1 address FFFFFF data FFFFFFFFFFFF\n";
constexpr std::size_t LINE_ROOM = 89;
static_assert(sizeof WIDEST_SCAN_LINE - 1 == LINE_ROOM, "a line's room is the widest line");

char* put_scan(char* at, const RecordedScan& scan, const DecodedRecording& recording)
{
    at = put_text(at, "  clocks ");
    at = put_aligned_decimal(at, scan.first, 6);
    *at++ = '-';
    at = put_aligned_decimal(at, scan.first + scan.length - 1, 6);
    at = put_text(at, "  ");
    at = put_text(at, role_name(scan.role));
    if (is_instruction(scan.role)) {
        *at++ = ' ';
        for (int k = 0; k < scan.length; ++k) *at++ = frame_level(scan.levels, k) ? '1' : '0';
        at = put_text(at, " (SIR ");
        at = put_decimal(at, scan.length);
        at = put_text(at, " TDI (");
        at = put_hex(at, scan.levels[0], (scan.length + 3) / 4);
        return put_text(at, "))\n");
    }
    const RecordedWord& word = recording.words[static_cast<std::size_t>(scan.word)];
    at = put_text(at, " index ");
    at = put_aligned_decimal(at, scan.word & INDEX_MASK, 3);
    at = put_text(at, " bank ");
    at = put_decimal(at, word.bank);
    at = put_text(at, " address ");
    at = put_hex(at, word.address, 6);
    at = put_text(at, " data ");
    at = put_hex(at, word.high_part & HIGH_PART_MASK, 4);
    at = put_hex(at, word.low_part, 8);
    *at++ = '\n';
    return at;
}


// "N things" or "a thing" ("an" before a vowel sound: S-records' types).
char* put_count(char* at, int count, const char* one, const char* many)
{
    if (count == 1) return put_text(at, one);
    at = put_decimal(at, count);
    *at++ = ' ';
    return put_text(at, many);
}

char* put_byte_range(char* at, int fewest, int most)
{
    at = put_text(at, " of ");
    at = put_decimal(at, fewest);
    if (most != fewest) {
        at = put_text(at, " to ");
        at = put_decimal(at, most);
    }
    return put_text(at, most == 1 ? " byte" : " bytes");
}

// What the records are, as the records line of quorin's layout says it.
char* put_records(char* at, const SRecordLayout& layout)
{
    at = put_text(at, "records: ");
    if (layout.headers > 0) at = put_text(put_count(at, layout.headers, "an S0 header", "S0 headers"), ", ");
    for (std::size_t t = 0; t < layout.data_records.size(); ++t) {
        if (layout.data_records[t] == 0) continue;
        at = put_decimal(at, layout.data_records[t]);
        at = put_text(at, " S");
        *at++ = static_cast<char>('1' + t);
        at = put_text(at, layout.data_records[t] == 1 ? " record" : " records");
        at = put_byte_range(at, layout.fewest[t], layout.most[t]);
        at = put_text(at, ", ");
    }
    if (layout.counts > 0) at = put_text(put_count(at, layout.counts, "a count record", "count records"), ", ");
    at -= 2;  // the last item's ", ": every file has a data record before its end record
    at = put_text(at, " and the S");
    *at++ = layout.end_type;
    at = put_text(at, " record");
    if (layout.start_address != 0) {
        at = put_text(at, " (start address ");
        at = put_hex(at, layout.start_address, 8);
        *at++ = ')';
    }
    at = put_text(put_text(at, "; each byte of "), IMAGE_ADDRESSES_TEXT);
    return put_text(at, " given once, checksums good\n");
}

// How the records differ from quorin's 4096 S1 records of 8 bytes in
// address order and its S9 record with start address 0.
char* put_layout_difference(char* at, const SRecordLayout& layout)
{
    at = put_text(put_text(put_text(at, "layout: not quorin's "), DATA_RECORDS_TEXT), " ");
    at = put_text(put_text(at, RECORD_SIZE_TEXT), " and the S9 record:");
    const char* separator = " ";
    auto item = [&](const char* text) {
        at = put_text(at, separator);
        at = put_text(at, text);
        separator = ", ";
    };
    if (layout.headers > 0) item("a header");
    if (layout.data_records[1] > 0) item("S2 records");
    if (layout.data_records[2] > 0) item("S3 records");
    int fewest = std::numeric_limits<int>::max();
    int most = std::numeric_limits<int>::min();
    for (std::size_t t = 0; t < layout.data_records.size(); ++t) {
        if (layout.data_records[t] == 0) continue;
        fewest = std::min(fewest, layout.fewest[t]);
        most = std::max(most, layout.most[t]);
    }
    if (fewest != static_cast<int>(RECORD_DATA_BYTES) || most != static_cast<int>(RECORD_DATA_BYTES)) {
        at = put_text(at, separator);
        at = put_text(at, "records");
        at = put_byte_range(at, fewest, most);
        separator = ", ";
    }
    if (!layout.in_address_order) item("records out of address order");
    if (layout.counts > 0) item("a record count");
    char end[] = "an S_ end record";
    end[4] = layout.end_type;
    if (layout.end_type != '9') item(end);
    if (layout.start_address != 0) item("a start address");
    return put_text(at, "; the image is the same\n");
}

} // namespace

void put_report(OutBuffer& out, const char* name, const DecodedRecording& recording, const SRecordLayout* layout)
{
    char* const start = reserve(out, std::strlen(name) + LINE_ROOM * (10 + static_cast<std::size_t>(recording.scan_count)));
    if (start == nullptr) return;
    char* at = start;
    at = put_text(at, name);
    if (layout == nullptr || layout->quorin_layout) {
        at = put_text(at, ": a well-formed recording, exactly what quorin writes for its words\nrecords: ");
        at = put_text(put_text(put_text(at, DATA_RECORDS_TEXT), " "), RECORD_SIZE_TEXT);
        at = put_text(put_text(put_text(at, " at "), DATA_ADDRESSES_TEXT), " and the S9 record, checksums good\n");
    } else {
        at = put_text(at, ": a well-formed recording, exactly the image quorin writes for its words\n");
        at = put_records(at, *layout);
        at = put_layout_difference(at, *layout);
    }
    at = put_text(at, "clock ");
    at = put_decimal(at, recording.reset_clock);
    at = put_text(at, ": Test-Logic-Reset from any start state\nscans:\n");
    for (int i = 0; i < recording.scan_count; ++i)
        at = put_scan(at, recording.scans[static_cast<std::size_t>(i)], recording);
    int banks[2] = {0, 0};
    for (int w = 0; w < recording.word_count; ++w) ++banks[recording.words[static_cast<std::size_t>(w)].bank];
    at = put_text(at, "words: ");
    at = put_decimal(at, recording.word_count);
    at = put_text(at, " (bank 0: ");
    at = put_decimal(at, banks[0]);
    at = put_text(at, ", bank 1: ");
    at = put_decimal(at, banks[1]);
    at = put_text(at, ")\nclock ");
    at = put_decimal(at, recording.held_from);
    at = put_text(at, ": Test-Logic-Reset, held to the last clock (");
    at = put_decimal(at, CLOCK_COUNT - 1);
    at = put_text(at, ")\n");
    out.size += static_cast<std::size_t>(at - start);
}

void put_word_list(OutBuffer& out, const DecodedRecording& recording)
{
    char* const start = reserve(out, LINE_ROOM * static_cast<std::size_t>(recording.word_count));
    if (start == nullptr) return;
    char* at = start;
    for (int w = 0; w < recording.word_count; ++w) {
        const RecordedWord& word = recording.words[static_cast<std::size_t>(w)];
        at = put_decimal(at, word.index);
        *at++ = ' ';
        at = put_decimal(at, word.bank);
        *at++ = ' ';
        at = put_hex(at, word.address, 6);
        *at++ = ' ';
        at = put_hex(at, word.high_part & HIGH_PART_MASK, 4);
        at = put_hex(at, word.low_part, 8);
        *at++ = '\n';
    }
    out.size += static_cast<std::size_t>(at - start);
}

bool compare_with_table(const DecodedRecording& recording, const WordTable& table, Fault& fault)
{
    const int expected = count_words(table);
    const int found = recording.word_count;
    for (int i = 0; i < expected && i < found; ++i) {
        const WordEntry& want = table[static_cast<std::size_t>(i)];
        const RecordedWord& got = recording.words[static_cast<std::size_t>(i)];
        if (want.bank_flag != got.bank) {
            set_fault(fault, at_word(i), "bank expected %d, found %d", want.bank_flag, got.bank);
            return false;
        }
        if ((want.address & ADDRESS_MASK) != got.address) {
            set_fault(fault, at_word(i), "address expected %06X, found %06X", want.address & ADDRESS_MASK,
                      got.address);
            return false;
        }
        if ((want.high_part & HIGH_PART_MASK) != got.high_part || want.low_part != got.low_part) {
            set_fault(fault, at_word(i), "data expected %04X%08X, found %04X%08X", want.high_part & HIGH_PART_MASK,
                      want.low_part, got.high_part, got.low_part);
            return false;
        }
    }
    if (expected != found) {
        set_fault(fault, whole_file(), "word count expected %d, found %d", expected, found);
        return false;
    }
    return true;
}

// A few lines, each put as it is: the name, its place, the text.
void put_stacked_findings(OutBuffer& out, const char* name, const StackedNotes& findings)
{
    char place[PLACE_CAPACITY];
    for (int i = 0; i < findings.count; ++i) {
        const StackedNote& note = findings.notes[static_cast<std::size_t>(i)];
        put(out, name);
        put(out, place, static_cast<std::size_t>(put_place(place, "", 0, at_line(note.line)) - place));
        put(out, note.text.text);
        put(out, "\n");
    }
    if (findings.dropped > 0) {
        char count[MAX_DECIMAL_DIGITS];
        put(out, name);
        put(out, ": and ");
        put(out, count, static_cast<std::size_t>(put_decimal(count, static_cast<std::uint64_t>(findings.dropped)) - count));
        put(out, findings.dropped == 1 ? " more finding\n" : " more findings\n");
    }
}

void put_stacked_clean(OutBuffer& out, const char* name, const StackedCheck& check, bool banks)
{
    char* const start = reserve(out, std::strlen(name) + LINE_ROOM);
    if (start == nullptr) return;
    char* at = start;
    at = put_text(at, name);
    at = put_text(at, ": ");
    at = put_decimal(at, check.words);
    at = put_text(at, check.words == 1 ? " word" : " words");
    if (banks) {
        int in_bank[2] = {0, 0};
        for (int w = 0; w < check.words; ++w) ++in_bank[check.table[static_cast<std::size_t>(w)].bank_flag != 0];
        at = put_text(at, " (bank 0: ");
        at = put_decimal(at, in_bank[0]);
        at = put_text(at, ", bank 1: ");
        at = put_decimal(at, in_bank[1]);
        *at++ = ')';
    }
    at = put_text(at, check.words == 1 ? ", read as its text says\n" : ", each read as its text says\n");
    out.size += static_cast<std::size_t>(at - start);
}
