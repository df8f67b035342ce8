// quorin-inspect: read, check and export a recording written by quorin.
// Exit status: 0 a good recording (and, with --stk, the same words), 1 a bad
// recording, a mismatch with the stacked file or an I/O failure, 2 a usage
// error.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argument_quote.h"
#include "bounded_read.h"
#include "chain.h"
#include "command_line.h"
#include "export_files.h"
#include "file_kind.h"
#include "json_report.h"
#include "idcode_report.h"
#include "named_message.h"
#include "named_temporaries.h"
#include "options.h"
#include "printf_format.h"
#include "recording.h"
#include "regular_input.h"
#include "report.h"
#include "srecord_format.h"
#include "srecord_reader.h"
#include "stacked_check.h"
#include "standard_stream.h"
#include "standard_descriptors.h"
#include "svf_export.h"
#include "timing.h"
#include "vcd_export.h"
#include "xsvf_export.h"
#include "zeroed.h"

#ifndef QUORIN_VERSION
#define QUORIN_VERSION "unknown"
#endif

namespace {

constexpr char USAGE[] =
    "Usage: quorin-inspect [OPTIONS] FILE.s0\n"
    "       quorin-inspect --check-stk FILE.stk [--bank ADDR]\n"
    "Reads and checks a recording written by quorin (or re-written by an S-record\n"
    "tool), then reports what it holds; or checks a stacked file before quorin\n"
    "reads it.\n"
    "\n"
    "  --check-stk FILE.stk  read FILE.stk as quorin does and print FILE.stk:LINE:\n"
    "                        and a note for each thing read otherwise than the\n"
    "                        text says (a token ignored or cut, a character that\n"
    "                        is not a hex digit, bytes left over, two words at one\n"
    "                        address, text after the last block); with --bank,\n"
    "                        the words of each bank, and a note for an ADDR that\n"
    "                        is not plain hex; status 1 when there is any note\n"
    "  --words               print the word table it carries instead of the\n"
    "                        report: INDEX BANK ADDRESS DATA\n"
    "  --json                print the report as one JSON document instead, for\n"
    "                        scripts (its keys are in GUIDE.md)\n"
    "  --stk FILE.stk --bank ADDR\n"
    "                        also check that it carries exactly the words of\n"
    "                        FILE.stk, with BANK_ADDR ADDR; the notes of\n"
    "                        --check-stk go to standard error\n"
    "  --svf OUT.svf         write the same scans as SVF\n"
    "  --xsvf OUT.xsvf       write them as XSVF, for microcontroller players\n"
    "  --vcd OUT.vcd         write the recording as a VCD waveform (tdi, tdo, tck,\n"
    "                        tms)\n"
    "  --chain LIST          the target's place on its JTAG chain, from TDI: the\n"
    "                        instruction length of every other device and T for\n"
    "                        the target, as in 8,T,5; the others are held in\n"
    "                        BYPASS. @IDCODE after an entry checks its IDCODE\n"
    "                        right after reset (8@09602093,T@xBA00477,5; x for\n"
    "                        a digit that does not matter, @- for none)\n"
    "  --no-check            leave out the TDO checks, for players that cannot\n"
    "                        read TDO\n"
    "  --tck HZ              TCK rate (1000000, 1M, 500k): FREQUENCY in the SVF,\n"
    "                        and the playing times in the report\n"
    "  --version             print the version\n"
    "  -h, --help            print this text\n"
    "\n"
    "A value may also follow its option after '=' (--svf=out.svf), and a long\n"
    "option may be cut to any prefix no other shares (--sv for --svf). '-' names\n"
    "standard input as FILE.s0 or FILE.stk, and standard output as one export.\n"
    "\n"
    "Exit status: 0 a good recording (exactly what quorin writes for its words;\n"
    "with --stk, also the same words), 1 a bad recording, a mismatch with FILE.stk\n"
    "or an I/O failure, 2 a usage error.\n";

// quorin writes SRECORD_FILE_BYTES; other tools may lay the same image out
// in records of a single byte, with 4-byte addresses and CR LF, 18 bytes
// for each image byte. The bound leaves room to name what follows one.
constexpr std::size_t RECORDING_LIMIT = 20 * IMAGE_BYTES;
// A stacked file that is a regular file is read as quorin reads it, a buffer
// at a time, however many blank lines or other text it holds, up to a bound
// at which every line number still fits an int; only a file that grows as
// it is read comes near it. Anything else (a FIFO, a pipe, a device) may
// never end, and is read whole up to STACKED_LIMIT: room for 256 words on
// lines of 255 characters and blank lines around them.
constexpr std::uint64_t STACKED_FILE_LIMIT = std::uint64_t{1} << 30;
constexpr std::size_t STACKED_LIMIT = 1u << 20;

// What a run came to, for main to print and end the process with: the exit
// status, a text for standard output (--help, --version), and a message for
// standard error, none when empty. At status 2 the message is the one line
// of a usage error.
struct Ending {
    int status = 0;
    const char* out = nullptr;
    Message message{};
};

// Each helper that meets a failure sets the ending and returns false (or
// nullptr) for its caller to hand back at once.
bool fail(Ending& end, const char* format, ...) PRINTF_FORMAT(2, 3);
bool fail(Ending& end, const char* format, ...)
{
    end.status = 1;
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(end.message.text, sizeof end.message.text, format, args);
    va_end(args);
    return false;
}

bool usage_error(Ending& end, const Message& why)
{
    end.status = 2;
    end.message = why;
    return false;
}

// A file as the SVF's comment names it (which escapes it itself).
const char* shown_name(const char* name) { return is_standard_stream(name) ? "standard input" : name; }

// A file as messages and the reports name it: quoted as a value of the
// command line is, so that no byte of a name reaches the terminal raw.
QuotedArgument shown(const char* name) { return quote_argument(shown_name(name)); }

// A verdict on the file `name` (its reader's or its check's), naming it.
bool fail_on(Ending& end, const char* name, const Message& verdict)
{
    end.status = 1;
    name_message(end.message, shown(name).text, verdict.text);
    return false;
}

// A reader's fault on the file `name`, naming the file and the line.
bool fail_at(Ending& end, const char* name, const SRecordFault& fault)
{
    end.status = 1;
    name_line_message(end.message, shown(name).text, static_cast<int>(fault.line), fault.why.text);
    return false;
}

struct Export {
    const char* name;  // nullptr: not asked for
    ExportTarget target;
    OutBuffer text;
};

enum ExportIndex { SVF, XSVF, VCD, EXPORT_COUNT };

// The exports' usage errors (status 2), found before anything is read or
// written: an export onto an input, two onto one file, standard output
// asked for twice.
bool check_outputs(const CommandLine& options, const Export (&exports)[EXPORT_COUNT], Ending& end)
{
    const char* const inputs[] = {options.recording, options.stk, options.check_stk};
    Message why;
    for (int i = 0; i < EXPORT_COUNT; ++i) {
        if (exports[i].name == nullptr) continue;
        const QuotedArgument name = quote_argument(exports[i].name);
        for (const char* input : inputs)
            if (input != nullptr && target_is_input(exports[i].target, input)) {
                // As cp says it: the shell opened the input as standard output.
                if (exports[i].target.kind == TargetKind::StandardOutput) {
                    const QuotedArgument shown = quote_argument(is_standard_stream(input) ? "- (standard input)" : input);
                    set_message(why, "standard output, where the export %s goes, and the input %s are the same file",
                                name.text, shown.text);
                } else {
                    set_message(why, "the export %s would overwrite an input", name.text);
                }
                return usage_error(end, why);
            }
        for (int j = i + 1; j < EXPORT_COUNT; ++j) {
            if (exports[j].name == nullptr || !same_target(exports[i].target, exports[j].target)) continue;
            if (exports[i].target.kind == TargetKind::StandardOutput)
                set_message(why, "only one export can go to standard output");
            else
                set_message(why, "two exports name the same file %s", name.text);
            return usage_error(end, why);
        }
        if ((options.words || options.json) && exports[i].target.kind == TargetKind::StandardOutput) {
            set_message(why, "%s and the export %s both write standard output", options.words ? "--words" : "--json",
                        name.text);
            return usage_error(end, why);
        }
    }
    return true;
}

// `error` is the system's reason, 0 where there is none. Where the fault
// says more than the system would (a FIFO with no reader is "No such device
// or address" to it, a dangling link a missing file), the fault's words.
bool export_failed(const Export& file, ExportFault fault, int error, Ending& end)
{
    const char* reason = error != 0 ? std::strerror(error) : nullptr;
    switch (fault) {
    case ExportFault::DanglingLink: reason = "a dangling symbolic link"; break;
    case ExportFault::LinkLoop: reason = "Too many levels of symbolic links"; break;
    case ExportFault::Directory: reason = "Is a directory"; break;
    case ExportFault::NoReader: reason = "a FIFO with no reader"; break;
    case ExportFault::PermissionDenied: reason = reason != nullptr ? reason : "Permission denied"; break;
    case ExportFault::DeviceName: reason = "a device name on Windows, not a file"; break;
    case ExportFault::TemporaryTaken: reason = "another process removed its temporary file"; break;
    case ExportFault::CopyOnWrite:
        reason = "it must be written in place, and on a copy-on-write file system a full disk could leave it part "
                 "written";
        break;
    case ExportFault::CantWrite:
    case ExportFault::None: break;
    }
    const char* separator = reason != nullptr ? ": " : "";
    if (reason == nullptr) reason = "";
    if (file.target.kind == TargetKind::StandardOutput)
        return fail(end, "ERROR: can't write standard output%s%s", separator, reason);
    return fail(end, "ERROR: can't write output file %s%s%s", quote_argument(file.name).text, separator, reason);
}

char* read_input(const char* name, std::size_t limit, const char* what, std::size_t& size, Ending& end)
{
    char* bytes = nullptr;
    const QuotedArgument file = shown(name);
    int error = 0;
    switch (read_bounded(name, limit, bytes, size, error)) {
    case ReadResult::Read: return bytes;
    case ReadResult::CantOpen: fail(end, "ERROR: can't open %s: %s", file.text, std::strerror(error)); break;
    case ReadResult::CantRead: fail(end, "ERROR: can't read %s: %s", file.text, std::strerror(error)); break;
    case ReadResult::NoWriter: fail(end, "ERROR: can't read %s: a FIFO with no writer", file.text); break;
    case ReadResult::DeviceName: fail(end, "ERROR: %s: a device name on Windows, not a file", file.text); break;
    case ReadResult::NoMemory: fail(end, "ERROR: can't allocate memory to read %s", file.text); break;
    case ReadResult::TooLarge:
        fail(end, "ERROR: %s: more than %zu bytes, larger than any %s", file.text, limit, what);
        break;
    }
    return nullptr;
}

// quorin, given ROOT_NAME with its suffix, says it can't open NAME.stk.stk,
// a name its user then checks: where that file is missing and NAME.stk is
// one, the message says how quorin takes ROOT_NAME. False when it did.
bool refuse_doubled_suffix(const char* name, Ending& end)
{
    const std::size_t root_length = doubled_suffix_root(name);
    if (root_length == 0 || is_standard_stream(name)) return true;
    errno = 0;
    if (is_regular_file(name) || errno != ENOENT) return true;
    char* root = static_cast<char*>(std::malloc(root_length + 1));
    if (root == nullptr) return true;
    std::memcpy(root, name, root_length);
    root[root_length] = '\0';
    bool refused = false;
    if (is_regular_file(root)) {
        const QuotedArgument shown_root = shown(root);
        root[root_length - 4] = '\0';
        refused = !fail(end, "ERROR: can't open %s: %s (quorin adds .stk to ROOT_NAME: for %s give it %s)",
                        shown(name).text, std::strerror(ENOENT), shown_root.text, shown(root).text);
    }
    std::free(root);
    return !refused;
}

// A recording given as a stacked file: one line that says so, instead of a
// finding for each of its records. Only a file in which quorin finds no
// words is judged by its first line.
bool refuse_a_recording(const char* name, const StackedCheck& check, Ending& end)
{
    const StackedNotes& notes = check.reader_notes;
    const std::size_t length = first_line_length(notes.first_line.data(),
                                                 static_cast<std::size_t>(notes.first_line_length));
    if (check.words == 0 && looks_like_srecord(notes.first_line.data(), length))
        return fail(end,
                    "ERROR: %s: this is a recording (S-records), not a stacked file; check it with quorin-inspect %s",
                    shown(name).text, quote_argument(name).text);
    return true;
}

// A stacked file read as quorin reads it, with the check's findings;
// nullptr when it cannot be read, or is a recording.
StackedCheck* checked_stacked_file(const char* name, std::uint32_t bank_address, Ending& end)
{
    auto* check = static_cast<StackedCheck*>(std::malloc(sizeof(StackedCheck)));
    if (check == nullptr) {
        fail(end, "ERROR: can't allocate memory for the stacked file");
        return nullptr;
    }
    bool read = false;
    std::FILE* file = open_regular_file(name);
    if (file != nullptr) {
        const StackedInput input = check_stacked_stream(file, STACKED_FILE_LIMIT, bank_address, *check);
        if (file != stdin) std::fclose(file);
        const QuotedArgument shown_file = shown(name);
        if (input == StackedInput::CantRead)
            fail(end, "ERROR: can't read %s: %s", shown_file.text, std::strerror(check->read_error));
        else if (input == StackedInput::TooLarge)
            fail(end, "ERROR: %s: more than %llu bytes, larger than any stacked file", shown_file.text,
                 static_cast<unsigned long long>(STACKED_FILE_LIMIT));
        else
            read = true;
    } else if (refuse_doubled_suffix(name, end)) {
        std::size_t size = 0;
        char* bytes = read_input(name, STACKED_LIMIT, "stacked file", size, end);
        if (bytes != nullptr) {
            check_stacked_bytes(bytes, size, bank_address, *check);
            std::free(bytes);
            read = true;
        }
    }
    if (read && refuse_a_recording(name, *check, end)) return check;
    std::free(check);
    return nullptr;
}

// Writes `out` and releases it, whatever comes of the write.
bool write_or_fail(std::FILE* stream, OutBuffer& out, Ending& end)
{
    const bool written = !out.failed && std::fwrite(out.data, 1, out.size, stream) == out.size &&
                         std::fflush(stream) == 0;
    const int error = errno;
    const bool no_memory = out.failed;
    release(out);
    if (written) return true;
    if (no_memory) return fail(end, "ERROR: can't allocate memory for the report");
    return fail(end, "ERROR: can't write %s: %s", stream == stdout ? "standard output" : "standard error",
                std::strerror(error));
}

// --stk: the check's findings on standard error, then quorin's own verdict
// on the file and the comparison.
bool compare_with_stacked(const DecodedRecording& recording, const CommandLine& options, Ending& end)
{
    StackedCheck* check = checked_stacked_file(options.stk, options.bank_address, end);
    if (check == nullptr) return false;
    OutBuffer notes;
    put_stacked_findings(notes, shown(options.stk).text, check->findings);
    Message message;
    bool same = write_or_fail(stderr, notes, end);
    if (same && !check->read) {
        end.status = 1;
        name_line_message(end.message, shown(options.stk).text, check->reader_notes.stop_line, check->fault.text);
        same = false;
    }
    if (same && !compare_with_table(recording, check->table, message)) same = fail_on(end, options.recording, message);
    std::free(check);
    return same;
}

// --check-stk FILE.stk [--bank ADDR]: a line for each finding on standard
// output, status 1 when there is any. A --bank that quorin reads otherwise
// than it is written is one, the first.
void run_stacked_check(const CommandLine& options, Ending& end)
{
    StackedCheck* check = checked_stacked_file(options.check_stk, options.bank_address, end);
    if (check == nullptr) return;
    const QuotedArgument name = shown(options.check_stk);
    Message bank;
    const bool bank_is_misread = options.bank != nullptr && bank_misread(options.bank, bank);
    const bool clean = !bank_is_misread && check->findings.count == 0 && check->findings.dropped == 0;
    OutBuffer out;
    if (bank_is_misread) {
        put(out, name.text);
        put(out, ": ");
        put(out, bank.text);
        put(out, "\n");
    }
    if (clean) put_stacked_clean(out, name.text, *check, options.bank != nullptr);
    else put_stacked_findings(out, name.text, check->findings);
    if (write_or_fail(stdout, out, end)) end.status = clean ? 0 : 1;
    std::free(check);
}

// Every export formatted in memory, then written all or nothing, with
// `report` (when an export does not have standard output to itself): it
// goes out before any file is replaced, so that a standard output that
// fails leaves every file as it was.
bool write_all_exports(const CommandLine& options, const ClockImage& image, const DecodedRecording& recording,
                       Export (&exports)[EXPORT_COUNT], Export* report, Ending& end)
{
    if (exports[SVF].name != nullptr) write_svf(recording, shown_name(options.recording), options.exports, exports[SVF].text);
    if (exports[XSVF].name != nullptr) write_xsvf(recording, options.exports, exports[XSVF].text);
    if (exports[VCD].name != nullptr) write_vcd(image, exports[VCD].text);
    ExportTarget targets[MAX_OUTPUTS];
    ExportText texts[MAX_OUTPUTS];
    const Export* asked[MAX_OUTPUTS];
    int count = 0;
    for (const Export& file : exports) {
        if (file.name == nullptr) continue;
        if (file.text.failed) return fail(end, "ERROR: can't allocate memory for %s", quote_argument(file.name).text);
        targets[count] = file.target;
        texts[count] = ExportText{file.text.data, file.text.size};
        asked[count++] = &file;
    }
    if (report != nullptr) {
        targets[count] = report->target;
        texts[count] = ExportText{report->text.data, report->text.size};
        asked[count++] = report;
    }
    int failed = 0;
    int error = 0;
    const ExportFault fault = write_exports(targets, texts, count, failed, error);
    if (fault != ExportFault::None) return export_failed(*asked[failed], fault, error, end);
    for (Export& file : exports) {
        release(file.text);
        release_target(file.target);
    }
    return true;
}

// What a run holds (the image, the recording, the text read, the exports
// and the report) is the run's until the process ends, which releases it:
// main still prints a failure's message about them. Held here, it stays the
// process's own to the end.
struct RunHold {
    ClockImage* image;
    DecodedRecording* recording;
    char* text;
    Export exports[EXPORT_COUNT];
    Export report;
};
RunHold held;

// --check-stk reads the stacked file alone: anything else asked for would
// be silently left undone.
void run_check_alone(const CommandLine& options, Ending& end)
{
    const bool more = options.recording != nullptr || options.stk != nullptr || options.svf != nullptr ||
                      options.xsvf != nullptr || options.vcd != nullptr || options.chain != nullptr ||
                      options.tck != nullptr || options.words || options.json || !options.exports.check_tdo;
    if (more) {
        Message why;
        set_message(why, "--check-stk FILE.stk takes --bank ADDR and nothing else");
        usage_error(end, why);
        return;
    }
    run_stacked_check(options, end);
}

// Each export's target found, and every usage error and fault of the
// exports met, before anything is read; whether one goes to standard
// output.
bool resolve_exports(const CommandLine& options, Export (&exports)[EXPORT_COUNT], bool& to_standard_output,
                     Ending& end)
{
    exports[SVF] = {options.svf, {}, {}};
    exports[XSVF] = {options.xsvf, {}, {}};
    exports[VCD] = {options.vcd, {}, {}};
    to_standard_output = false;
    for (Export& file : exports)
        if (file.name != nullptr) {
            resolve_target(file.name, file.target);
            to_standard_output = to_standard_output || file.target.kind == TargetKind::StandardOutput;
        }
    if (!check_outputs(options, exports, end)) return false;
    for (const Export& file : exports)
        if (file.name != nullptr && file.target.fault != ExportFault::None)
            return export_failed(file, file.target.fault, file.target.error, end);
    return true;
}

// The recording read, its S-records decoded into `image` and the image
// checked into `recording`, the file's record layout in `layout`.
bool read_recording(const char* name, ClockImage& image, DecodedRecording& recording, SRecordLayout& layout,
                    Ending& end)
{
    std::size_t size = 0;
    char* text = held.text = read_input(name, RECORDING_LIMIT, "recording", size, end);
    if (text == nullptr) return false;
    SRecordFault fault;
    if (!read_any_srecord_image(text, size, image, layout, fault)) {
        // A record begins with 'S', no hex digit: no recording looks like this.
        if (looks_like_stacked_header(text, first_line_length(text, size)))
            return fail(end,
                        "ERROR: %s: this is a stacked file, not a recording; check it with quorin-inspect --check-stk %s",
                        shown(name).text, quote_argument(name).text);
        return fail_at(end, name, fault);
    }
    std::free(text);
    held.text = nullptr;
    Message message;
    if (!check_recording(image, recording, message)) return fail_on(end, name, message);
    return true;
}

// The report standard output shows: the word table, the JSON document or
// the text report with its playing times.
bool format_report(const CommandLine& options, const DecodedRecording& recording, const SRecordLayout& layout,
                   Export& report, Ending& end)
{
    resolve_target(report.name, report.target);
    if (options.words) {
        put_word_list(report.text, recording);
    } else if (options.json) {
        put_json_report(report.text, options, recording, &layout);
    } else {
        put_report(report.text, shown(options.recording).text, recording, &layout);
        if (options.svf != nullptr || options.xsvf != nullptr) put_idcode_checks(report.text, options.exports);
        put_tck_timing(report.text, recording, options.exports);
    }
    if (report.text.failed) return fail(end, "ERROR: can't allocate memory for the report");
    return true;
}

// The run, from the command line to the last export; whatever it comes to
// is left in `end` for main.
void run(int argc, char** argv, Ending& end)
{
    CommandLine options;
    Message why;
    switch (parse_command_line(argc, argv, options, why)) {
    case CommandKind::Help: end.out = USAGE; return;
    case CommandKind::Version: end.out = "quorin-inspect " QUORIN_VERSION "\n"; return;
    case CommandKind::UsageError: usage_error(end, why); return;
    case CommandKind::Run: break;
    }
    if (options.check_stk != nullptr) {
        run_check_alone(options, end);  // which lists the note on --bank with its findings
        return;
    }
    if (options.bank != nullptr && bank_note(options.bank, why)) std::fprintf(stderr, "quorin-inspect: %s\n", why.text);
    // Test seam: lets the tests see that an interrupted run removes its
    // temporary files.
    if (std::getenv("QUORIN_INSPECT_NAMED_TEMPORARIES") != nullptr) use_named_temporaries();

    Export (&exports)[EXPORT_COUNT] = held.exports;
    bool to_standard_output = false;
    if (!resolve_exports(options, exports, to_standard_output, end)) return;
    auto* image = held.image = allocate_zeroed<ClockImage>();
    auto* recording = held.recording = static_cast<DecodedRecording*>(std::malloc(sizeof(DecodedRecording)));
    if (image == nullptr || recording == nullptr) {
        fail(end, "ERROR: can't allocate memory for the clock image");
        return;
    }
    SRecordLayout layout;
    if (!read_recording(options.recording, *image, *recording, layout, end)) return;
    if (options.stk != nullptr && !compare_with_stacked(*recording, options, end)) return;

    if (options.xsvf != nullptr && xsvf_instruction_note(options.exports, options.chain, why))
        std::fprintf(stderr, "quorin-inspect: %s\n", why.text);
    // An export on standard output has it to itself.
    Export& report = held.report;
    report = {"-", {}, {}};
    if (!to_standard_output && !format_report(options, *recording, layout, report, end)) return;
    if (!write_all_exports(options, *image, *recording, exports, to_standard_output ? nullptr : &report, end)) return;
    release(report.text);
    release_target(report.target);
    std::free(recording);
    std::free(image);
    held = RunHold{};
}

} // namespace

// The one place that prints what the run came to and ends the process with
// its status.
int main(int argc, char** argv)
{
    if (!hold_standard_descriptors()) {
        std::fprintf(stderr, "ERROR: can't open /dev/null for a closed standard stream: %s\n", std::strerror(errno));
        return 1;
    }
    Ending end;
    run(argc, argv, end);
    if (end.out != nullptr) {
        if (std::fputs(end.out, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
        std::fprintf(stderr, "ERROR: can't write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    // A usage error is one line and a pointer to the usage text, which would
    // push the line itself off a small terminal.
    if (end.status == 2)
        std::fprintf(stderr, "quorin-inspect: %s\nTry 'quorin-inspect --help' for more information.\n",
                     end.message.text);
    else if (*end.message.text != '\0')
        std::fprintf(stderr, "%s\n", end.message.text);
    return end.status;
}
