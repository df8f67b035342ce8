// Drives quorin-inspect's whole path in memory: the bytes of a recording
// file, the records, the recording checks, the report, the word list, the
// comparison with a word table and the SVF, XSVF and VCD exports. Beyond "no
// crash", checked on every input:
//
// - accepted: the words the inspector reports, composed and written again by
//   quorin's own composer and record writer, give back exactly the bytes it
//   accepted (each LF line end read as CR LF); 1 to 224 words, each within
//   the fields a frame carries. A file quorin could not have written, taken
//   as good, is a bug.
// - rejected: a fault whose text is one line of printable ASCII only; the reader's
//   faults name a line, the recording's a clock.
//
// Random bytes seldom keep 4,096 checksums right, so an input is one of two
// kinds. One that begins with 'S' is the file itself: the record reader
// meets it as it stands. Any other input describes a recording quorin writes
// (its words, line ends) and edits to it: levels flipped, clocks inserted or
// dropped, frame cells changed, then the records written with good checksums,
// and last a few edits of the text itself. So the recording checks see files
// that are well-formed records but not what quorin writes, and the property
// "whatever quorin writes is accepted, with its words" is checked too.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "export_options.h"
#include "options.h"
#include "out_buffer.h"
#include "recording.h"
#include "report.h"
#include "srecord_reader.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"
#include "svf_export.h"
#include "timing.h"
#include "vcd_export.h"
#include "word_table.h"
#include "xsvf_export.h"

namespace {

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

// A rejection is one line that names where: "line N: ..." from the reader,
// "clock N: ..." or "clocks A-B: ..." from the checks, "word N: ..." from
// the comparison.
void check_rejection(const Fault& fault, const char* where)
{
    Message message;
    fault_text(fault, nullptr, message);
    const std::size_t length = strnlen(message.text, MESSAGE_CAPACITY);
    check(length < MESSAGE_CAPACITY, "message ends inside its buffer");
    for (std::size_t i = 0; i < length; ++i) check(is_printable(message.text[i]), "message is printable ASCII");
    check(std::strncmp(message.text, where, std::strlen(where)) == 0, "message names where the fault is");
}

// True when `text` is `written` but that a line may end in LF alone where
// `written` ends it in CR LF.
bool same_but_line_ends(const char* text, std::size_t size, const char* written, std::size_t written_size)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < size) {
        const auto* feed = static_cast<const char*>(std::memchr(text + i, '\n', size - i));
        const std::size_t end = feed != nullptr ? static_cast<std::size_t>(feed - text) : size;
        const std::size_t length = end - i;
        if (written_size - j < length || std::memcmp(text + i, written + j, length) != 0) return false;
        i = end;
        j += length;
        if (feed == nullptr) break;
        if (end == 0 || text[end - 1] != '\r') {
            if (j == written_size || written[j] != '\r') return false;
            ++j;
        }
        if (j == written_size || written[j] != '\n') return false;
        ++i;
        ++j;
    }
    return j == written_size;
}

void table_of(const DecodedRecording& recording, WordTable& table)
{
    mark_table_empty(table);
    for (int w = 0; w < recording.word_count; ++w) {
        const RecordedWord& word = recording.words[static_cast<std::size_t>(w)];
        table[static_cast<std::size_t>(w)] = {static_cast<std::uint8_t>(word.bank), word.address, word.high_part,
                                              word.low_part};
    }
}

// What quorin writes for `table`.
std::unique_ptr<SRecordText> written_for(const WordTable& table)
{
    const auto image = std::make_unique<ClockImage>();  // value-initialised: all zero, as compose_stream needs
    compose_stream(table, *image);
    std::unique_ptr<SRecordText> text(new SRecordText);
    write_srecord_image(*image, *text);
    return text;
}

// Every byte printable or a line feed, the last one a line feed.
void check_output(const OutBuffer& out, const char* what)
{
    check(!out.failed, what);
    check(out.size > 0 && out.data[out.size - 1] == '\n', what);
    for (std::size_t i = 0; i < out.size; ++i) check(is_printable(out.data[i]) || out.data[i] == '\n', what);
}

std::size_t count_lines(const OutBuffer& out)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < out.size; ++i) lines += out.data[i] == '\n';
    return lines;
}

// Lines that begin with `command`.
std::size_t count_commands(const OutBuffer& out, const char* command)
{
    const std::size_t length = std::strlen(command);
    std::size_t count = 0;
    for (std::size_t i = 0; i + length <= out.size; ++i)
        if ((i == 0 || out.data[i - 1] == '\n') && std::memcmp(out.data + i, command, length) == 0) ++count;
    return count;
}

// The bench the exports are made for, picked by the input: the target alone
// or on a chain, TDO checked or not, a TCK rate or none.
ExportOptions export_options(std::uint32_t salt)
{
    static const char* const chains[] = {"T", "8,T,5", "T,1", "32,32,T", "1,1,1,1,1,1,1,1,T", "8@09602093,T@xBA00477,5@-"};
    constexpr std::uint32_t CHAINS = sizeof chains / sizeof chains[0];
    ExportOptions options = default_export_options();
    Fault why;
    check(parse_chain(chains[salt % CHAINS], options.chain, why), "a chain that parses");
    options.check_tdo = (salt >> 3 & 1) != 0;
    options.tck_hz = (salt >> 4 & 1) != 0 ? 1000000 : 0;
    return options;
}

void check_exports(const ClockImage& image, const DecodedRecording& recording, std::uint32_t salt)
{
    const ExportOptions options = export_options(salt);
    int instructions = 0;
    for (int i = 0; i < recording.scan_count; ++i)
        instructions += is_instruction(recording.scans[static_cast<std::size_t>(i)].role);

    OutBuffer svf;
    write_svf(recording, "fuzz.s0", options, svf);
    check_output(svf, "SVF");
    // Checked, the proofs of the chain come first, with the IDCODE scan and
    // the 1-bit data scans 512 scans in all before the first instruction:
    // one instruction scan of them and 511 data scans.
    const std::size_t proofs = options.check_tdo ? 1 : 0;
    check(count_commands(svf, "SIR ") == static_cast<std::size_t>(instructions) + proofs,
          "an SIR for each instruction scan");
    check(count_commands(svf, "SDR ") == static_cast<std::size_t>(recording.scan_count - instructions) + 511 * proofs,
          "an SDR for each data scan");
    check(count_commands(svf, "TRST ABSENT;") == proofs, "checked, the checks decided once before the first frame");
    release(svf);

    Fault why;
    if (xsvf_fits(options.chain, "fuzz", why)) {
        OutBuffer xsvf;
        write_xsvf(recording, options, xsvf);
        check(!xsvf.failed && xsvf.size > 0 && xsvf.data[xsvf.size - 1] == 0, "XSVF ends in XCOMPLETE");
        release(xsvf);
    }

    OutBuffer vcd;
    write_vcd(image, vcd);
    check_output(vcd, "VCD");
    release(vcd);

    OutBuffer timing;
    put_tck_timing(timing, recording, options);
    check(!timing.failed && (options.tck_hz == 0) == (timing.size == 0), "timing lines when a rate is given");
    release(timing);
}

// The checks on a recording the inspector accepted.
void check_accepted(const char* text, std::size_t size, const ClockImage& image, const DecodedRecording& recording,
                    std::uint32_t salt)
{
    check(recording.word_count >= 1 && recording.word_count <= MAX_WORDS, "1 to 224 words");
    for (int w = 0; w < recording.word_count; ++w) {
        const RecordedWord& word = recording.words[static_cast<std::size_t>(w)];
        check(word.index == w, "words in index order");
        check(word.bank == 0 || word.bank == 1, "bank 0 or 1");
        check(word.address <= 0xFFFFFFu && word.high_part <= 0xFFFFu, "fields within what a frame carries");
    }

    WordTable table;
    table_of(recording, table);
    const std::unique_ptr<SRecordText> again = written_for(table);
    check(same_but_line_ends(text, size, again->chars.data(), again->chars.size()),
          "an accepted file is what quorin writes for the words it carries");

    Fault fault;
    check(compare_with_table(recording, table, fault), "the recording carries its own words");
    WordEntry& changed = table[salt % static_cast<std::uint32_t>(recording.word_count)];
    changed.low_part ^= 1u << (salt >> 8) % 32;
    check(!compare_with_table(recording, table, fault), "a word changed in the table is found");
    check_rejection(fault, "word ");

    OutBuffer report;
    put_report(report, "fuzz.s0", recording);
    check_output(report, "report");
    release(report);
    OutBuffer list;
    put_word_list(list, recording);
    check_output(list, "word list");
    check(count_lines(list) == static_cast<std::size_t>(recording.word_count), "one line a word");
    release(list);

    check_exports(image, recording, salt);
}

// The inspector on one file; true when it accepts it, with what it found.
bool inspect(const char* text, std::size_t size, std::uint32_t salt, DecodedRecording& recording)
{
    const auto image = std::make_unique<ClockImage>();
    Fault fault;
    if (!read_srecord_image(text, size, *image, fault)) {
        check_rejection(fault, "line ");
        return false;
    }
    if (!check_recording(*image, recording, fault)) {
        check_rejection(fault, "clock");
        return false;
    }
    check_accepted(text, size, *image, recording, salt);
    return true;
}

// ---- The second kind of input: a recording quorin writes, then edited.

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

std::uint8_t take(Input& input) { return input.at < input.size ? input.data[input.at++] : 0; }

std::uint32_t take_bits(Input& input, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t{take(input)} << 8 * i;
    return value;
}

std::uint32_t next_random(std::uint32_t& state)
{
    state += 0x9E3779B9u;
    std::uint32_t z = state;
    z = (z ^ z >> 16) * 0x85EBCA6Bu;
    z = (z ^ z >> 13) * 0xC2B2AE35u;
    return z ^ z >> 16;
}

// Header: flags, word count (0 to 224: none is a recording quorin never
// writes), a seed for the words, the first address, and where bank 1 begins.
constexpr std::uint8_t LF_LINE_ENDS = 1;
constexpr std::uint8_t RANDOM_BANKS = 2;     // else bank 1 from the split on
constexpr std::uint8_t WIDE_ADDRESSES = 4;   // bits above the 24 a frame carries
constexpr std::uint8_t COUNTED_DATA = 8;     // data = index, else random

int make_table(Input& input, std::uint8_t flags, WordTable& table)
{
    const int words = take(input) % (MAX_WORDS + 1);
    std::uint32_t state = take_bits(input, 4);
    const std::uint32_t first_address = take_bits(input, 3);
    const int split = words == 0 ? 0 : take(input) % (words + 1);
    mark_table_empty(table);
    for (int w = 0; w < words; ++w) {
        WordEntry& entry = table[static_cast<std::size_t>(w)];
        entry.address = first_address + static_cast<std::uint32_t>(w);
        if (flags & WIDE_ADDRESSES) entry.address |= next_random(state) << 24;
        entry.bank_flag = static_cast<std::uint8_t>((flags & RANDOM_BANKS) ? next_random(state) & 1 : w >= split);
        entry.high_part = (flags & COUNTED_DATA) ? 0 : next_random(state) & 0xFFFF;
        entry.low_part = (flags & COUNTED_DATA) ? static_cast<std::uint32_t>(w) : next_random(state);
    }
    return words;
}

// Edits, five bytes each: what (the kind, and how the position reads), then a
// 24-bit position, then a value.
enum Edit : std::uint8_t {
    FLIP_TDI,       // at a clock
    FLIP_TMS,
    FLIP_TDI_RUN,   // a run of clocks from there: 1 to 128, or 1,024 to 131,072
    SET_TMS_RUN,
    CLEAR_TMS_RUN,
    INSERT_CLOCKS,  // 1 to 4 clocks, TMS from the value's bits: a detour through Pause, say
    DROP_CLOCKS,    // 1 to 8 clocks, the end refilled with TMS 1
    FLIP_CELL,      // one offset of one scan, or the same offset of all of one word's frames
    TEXT,           // after the records are written: replace, insert, erase, cut, append
    EDIT_KINDS,
};

// How an edit's position names a clock: anywhere in the image, in the
// recording's active part, or near the first clock a scan shifts, where the
// TMS walks into and out of the scans lie.
enum Place : std::uint8_t { ANY_CLOCK, ACTIVE_PART, NEAR_A_SCAN, PLACES };
constexpr int MAX_EDITS = 24;

struct Levels {
    bool tms;
    bool tdi;
};

Levels levels_at(const ClockImage& image, std::int32_t clock) { return {tms_at(image, clock), tdi_at(image, clock)}; }

void put_levels(ClockImage& image, std::int32_t clock, Levels levels)
{
    image.bytes[clock_byte(clock)] &= static_cast<std::uint8_t>(~(tms_mask(clock) | tdi_mask(clock)));
    if (levels.tms) set_tms(image, clock);
    if (levels.tdi) set_tdi(image, clock);
}

void flip_tdi(ClockImage& image, std::int32_t clock) { image.bytes[clock_byte(clock)] ^= tdi_mask(clock); }

// The clocks from `clock` up to `end` move `by` later (the last ones pushed
// out) or earlier (the gap refilled with TMS 1, TDI 0). With `end` past the
// recording's active part this is the same as moving all the rest of the
// image, whose held reset is the same at every clock, at a fraction of the
// cost.
void shift_clocks(ClockImage& image, std::int32_t clock, std::int32_t end, std::int32_t by)
{
    if (by > 0) {
        for (std::int32_t c = end - 1; c >= clock + by; --c) put_levels(image, c, levels_at(image, c - by));
    } else {
        for (std::int32_t c = clock; c < end; ++c)
            put_levels(image, c, c - by < end ? levels_at(image, c - by) : Levels{true, false});
    }
}

// A word's frames: its setup and strobe frames, and the preamble or the
// closing frame when they repeat its setup frame.
void flip_word_cell(ClockImage& image, int word, int words, std::int32_t offset)
{
    flip_tdi(image, setup_frame_at(word) + offset);
    flip_tdi(image, strobe_frame_at(word) + offset);
    if (word == 0) flip_tdi(image, PREAMBLE_FRAME_AT + offset);
    if (word == words - 1) flip_tdi(image, closing_frame_at(words) + offset);
}

void edit_image(std::uint8_t what, std::uint32_t position, std::uint8_t value, int words, ClockImage& image)
{
    const std::uint8_t kind = what % EDIT_KINDS;
    const auto place_kind = static_cast<Place>(what / EDIT_KINDS % PLACES);
    const int scans = scan_count(words > 0 ? words : 1);
    const ScanPlace place = scan_place(static_cast<int>(position % static_cast<std::uint32_t>(scans)),
                                       words > 0 ? words : 1);
    std::int32_t clock = 0;
    switch (place_kind) {
    case ANY_CLOCK: clock = static_cast<std::int32_t>(position % static_cast<std::uint32_t>(CLOCK_COUNT)); break;
    case ACTIVE_PART:
        clock = static_cast<std::int32_t>(position % static_cast<std::uint32_t>(held_reset_at(words) + 8));
        break;
    default:
        clock = place.first + static_cast<std::int32_t>(position / static_cast<std::uint32_t>(scans) % 24) - 12;
        if (clock < 0) clock = 0;
        break;
    }
    const std::int32_t run = value < 128 ? value + 1 : (value - 127) * 1024;
    // Where moving clocks stops: a little past the active part, or past the clock.
    const std::int32_t active_end = held_reset_at(words) + 64;
    const std::int32_t shift_end = clock + 64 > active_end ? std::min(clock + 64, CLOCK_COUNT) : active_end;
    switch (kind) {
    case FLIP_TDI: flip_tdi(image, clock); break;
    case FLIP_TMS: image.bytes[clock_byte(clock)] ^= tms_mask(clock); break;
    case FLIP_TDI_RUN:
        for (std::int32_t c = clock; c < clock + run && c < CLOCK_COUNT; ++c) flip_tdi(image, c);
        break;
    case SET_TMS_RUN:
        for (std::int32_t c = clock; c < clock + run && c < CLOCK_COUNT; ++c) set_tms(image, c);
        break;
    case CLEAR_TMS_RUN:
        for (std::int32_t c = clock; c < clock + run && c < CLOCK_COUNT; ++c)
            image.bytes[clock_byte(c)] &= static_cast<std::uint8_t>(~tms_mask(c));
        break;
    case INSERT_CLOCKS: {
        const std::int32_t count = 1 + (value & 3);
        const Levels at = levels_at(image, clock);
        shift_clocks(image, clock, shift_end, count);
        for (std::int32_t k = 0; k < count && clock + k < CLOCK_COUNT; ++k)
            put_levels(image, clock + k, {(value >> (2 + k) & 1) != 0, at.tdi});
        break;
    }
    case DROP_CLOCKS: shift_clocks(image, clock, shift_end, -(1 + (value & 7))); break;
    case FLIP_CELL: {
        const std::int32_t offset = value % place.length;
        if (place_kind != ANY_CLOCK && words > 0 && !is_instruction(place.role))
            flip_word_cell(image, place.word, words, offset);
        else flip_tdi(image, place.first + offset);
        break;
    }
    default: break;
    }
}

void edit_text(std::uint8_t what, std::uint32_t position, std::uint8_t value, std::string& text)
{
    const std::size_t at = position % (text.size() + 1);
    switch (what / EDIT_KINDS % 6) {
    case 0:
        if (at < text.size()) text[at] = static_cast<char>(value);
        break;
    case 1: text.insert(at, 1, static_cast<char>(value)); break;
    case 2:
        if (at < text.size()) text.erase(at, 1 + value % 4);
        break;
    case 3: text.resize(at); break;
    // The end of the file, where the end record and its line end are.
    case 4: text.resize(text.size() - std::min<std::size_t>(text.size(), value % 16)); break;
    default: text += static_cast<char>(value); break;
    }
}

void edited_recording(const std::uint8_t* data, std::size_t size, std::uint32_t salt)
{
    Input input{data, size, 0};
    const std::uint8_t flags = take(input);
    const auto table = std::make_unique<WordTable>();
    const int words = make_table(input, flags, *table);

    const auto image = std::make_unique<ClockImage>();
    compose_stream(*table, *image);
    const auto composed = std::make_unique<ClockImage>(*image);

    struct TextEdit {
        std::uint8_t what;
        std::uint32_t position;
        std::uint8_t value;
    } text_edits[MAX_EDITS];
    int text_edit_count = 0;
    for (int e = 0; e < MAX_EDITS && input.at < input.size; ++e) {
        const std::uint8_t what = take(input);
        const std::uint32_t position = take_bits(input, 3);
        const std::uint8_t value = take(input);
        if (what % EDIT_KINDS == TEXT) text_edits[text_edit_count++] = {what, position, value};
        else edit_image(what, position, value, words, *image);
    }

    const std::unique_ptr<SRecordText> records(new SRecordText);
    write_srecord_image(*image, *records);
    std::string text;
    text.reserve(records->chars.size());
    for (char c : records->chars)
        if (c != '\r' || !(flags & LF_LINE_ENDS)) text += c;
    const std::string unedited = text;
    for (int e = 0; e < text_edit_count; ++e)
        edit_text(text_edits[e].what, text_edits[e].position, text_edits[e].value, text);

    // The reader gets a buffer of exactly the file's size, so that ASan sees
    // a read past its end.
    const std::unique_ptr<char[]> file(new char[text.size()]);
    std::memcpy(file.get(), text.data(), text.size());
    const auto recording = std::make_unique<DecodedRecording>();
    const bool accepted = inspect(file.get(), text.size(), salt, *recording);

    const bool as_composed = std::memcmp(image->bytes.data(), composed->bytes.data(), IMAGE_BYTES) == 0;
    if (as_composed && text == unedited && words >= 1) {
        check(accepted, "what quorin writes is accepted");
        Fault fault;
        check(recording->word_count == words, "it carries every word");
        check(compare_with_table(*recording, *table, fault), "it carries the words it was written for");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Picks the word a table comparison changes and the bench of the exports.
    std::uint32_t salt = 0;
    for (std::size_t i = 0; i < size && i < 64; ++i) salt = salt * 31 + data[size - 1 - i];
    if (size > 0 && data[0] == 'S') {
        const auto recording = std::make_unique<DecodedRecording>();
        inspect(reinterpret_cast<const char*>(data), size, salt, *recording);
    } else {
        edited_recording(data, size, salt);
    }
    return 0;
}
