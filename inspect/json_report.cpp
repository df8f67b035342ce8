#include "json_report.h"

#include "clock_image.h"
#include "frame_layout.h"
#include "hex_digits.h"
#include "json_writer.h"
#include "stream_layout.h"
#include "svf_export.h"
#include "xsvf_export.h"

namespace {

const char* kind_name(ScanRole role)
{
    switch (role) {
    case ScanRole::FirstInstruction: return "first_instruction";
    case ScanRole::PreambleFrame: return "preamble_frame";
    case ScanRole::SecondInstruction: return "second_instruction";
    case ScanRole::SetupFrame: return "setup_frame";
    case ScanRole::StrobeFrame: return "strobe_frame";
    case ScanRole::ClosingFrame: return "closing_frame";
    }
    return "";
}

// The widest: a word's data, 48 bits.
constexpr int MAX_HEX_DIGITS = 12;

void json_hex(JsonWriter& json, std::uint64_t value, int digits)
{
    char text[MAX_HEX_DIGITS];
    for (int d = 0; d < digits; ++d) text[d] = HEX_DIGITS[value >> (4 * (digits - 1 - d)) & 15];
    json_string(json, text, static_cast<std::size_t>(digits));
}

// Every scan has the same keys: those an instruction scan has no value for
// are null, and so are a frame's levels.
void put_scan(JsonWriter& json, const RecordedScan& scan, const DecodedRecording& recording)
{
    json_begin_object(json);
    json_key(json, "first_clock");
    json_integer(json, scan.first);
    json_key(json, "last_clock");
    json_integer(json, scan.first + scan.length - 1);
    json_key(json, "kind");
    json_string(json, kind_name(scan.role));
    json_key(json, "bits");
    json_integer(json, scan.length);
    const bool instruction = is_instruction(scan.role);
    json_key(json, "levels");
    if (instruction) {
        char levels[INSTRUCTION_LENGTH];
        for (int k = 0; k < INSTRUCTION_LENGTH; ++k) levels[k] = frame_level(scan.levels, k) ? '1' : '0';
        json_string(json, levels, INSTRUCTION_LENGTH);
    } else {
        json_null(json);
    }
    const RecordedWord* word = instruction ? nullptr : &recording.words[static_cast<std::size_t>(scan.word)];
    json_key(json, "index");
    if (word != nullptr) json_integer(json, scan.word & INDEX_MASK);
    else json_null(json);
    json_key(json, "bank");
    if (word != nullptr) json_integer(json, word->bank);
    else json_null(json);
    json_key(json, "address");
    if (word != nullptr) json_hex(json, word->address, 6);
    else json_null(json);
    json_key(json, "data");
    if (word != nullptr)
        json_hex(json, (std::uint64_t{word->high_part & HIGH_PART_MASK} << 32) | word->low_part, MAX_HEX_DIGITS);
    else json_null(json);
    json_end_object(json);
}

void put_words(JsonWriter& json, const DecodedRecording& recording)
{
    int banks[2] = {0, 0};
    for (int w = 0; w < recording.word_count; ++w) ++banks[recording.words[static_cast<std::size_t>(w)].bank];
    json_begin_object(json);
    json_key(json, "count");
    json_integer(json, recording.word_count);
    json_key(json, "bank_0");
    json_integer(json, banks[0]);
    json_key(json, "bank_1");
    json_integer(json, banks[1]);
    json_end_object(json);
}

// One export asked for: its file, its format, the chain it is written for
// (the VCD shows the recording itself, for no chain), whether it checks
// TDO, and the clocks a player spends on it (the VCD's are the recording's).
void put_export(JsonWriter& json, const char* file, const char* format, std::int64_t clocks, const CommandLine& options)
{
    const bool on_chain = format[0] != 'v';
    json_begin_object(json);
    json_key(json, "file");
    json_string(json, file);
    json_key(json, "format");
    json_string(json, format);
    json_key(json, "chain");
    if (on_chain) json_string(json, options.chain != nullptr ? options.chain : "T");
    else json_null(json);
    json_key(json, "checked");
    if (on_chain) json_bool(json, options.exports.check_tdo);
    else json_null(json);
    json_key(json, "playing_clocks");
    json_integer(json, clocks);
    json_end_object(json);
}

void put_exports(JsonWriter& json, const CommandLine& options, const DecodedRecording& recording)
{
    json_begin_array(json);
    if (options.svf != nullptr) put_export(json, options.svf, "svf", svf_playing_clocks(recording, options.exports), options);
    if (options.xsvf != nullptr)
        put_export(json, options.xsvf, "xsvf", xsvf_playing_clocks(recording, options.exports), options);
    if (options.vcd != nullptr) put_export(json, options.vcd, "vcd", CLOCK_COUNT, options);
    json_end_array(json);
}

void put_stacked_file(JsonWriter& json, const CommandLine& options)
{
    if (options.stk == nullptr) {
        json_null(json);
        return;
    }
    json_begin_object(json);
    json_key(json, "file");
    json_string(json, options.stk);
    json_key(json, "bank_address");
    char digits[8];
    int count = 0;
    for (int shift = 28; shift >= 0; shift -= 4)
        if (count > 0 || (options.bank_address >> shift & 15) != 0 || shift == 0)
            digits[count++] = HEX_DIGITS[options.bank_address >> shift & 15];
    json_string(json, digits, static_cast<std::size_t>(count));
    json_end_object(json);
}

} // namespace

void put_json_report(OutBuffer& out, const CommandLine& options, const DecodedRecording& recording,
                     const SRecordLayout* layout)
{
    const bool quorin_layout = layout == nullptr || layout->quorin_layout;
    JsonWriter json = json_writer(out, 2);
    json_begin_object(json);
    json_key(json, "recording");
    json_string(json, options.recording);
    json_key(json, "verdict");
    json_string(json, "good");
    json_key(json, "message");
    json_string(json, quorin_layout ? "a well-formed recording, exactly what quorin writes for its words"
                                    : "a well-formed recording, exactly the image quorin writes for its words");
    json_key(json, "quorin_layout");
    json_bool(json, quorin_layout);
    json_key(json, "stk");
    put_stacked_file(json, options);
    json_key(json, "clocks");
    json_integer(json, CLOCK_COUNT);
    json_key(json, "reset_clock");
    json_integer(json, recording.reset_clock);
    json_key(json, "scans");
    json_begin_array(json);
    for (int i = 0; i < recording.scan_count; ++i) put_scan(json, recording.scans[static_cast<std::size_t>(i)], recording);
    json_end_array(json);
    json_key(json, "words");
    put_words(json, recording);
    json_key(json, "held_from_clock");
    json_integer(json, recording.held_from);
    json_key(json, "tck_hz");
    if (options.exports.tck_hz != 0) json_integer(json, options.exports.tck_hz);
    else json_null(json);
    json_key(json, "exports");
    put_exports(json, options, recording);
    json_end_object(json);
}
