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
#include "fault.h"
#include "file_kind.h"
#include "json_report.h"
#include "idcode_report.h"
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
// status, a text for standard output (--help, --version), and a fault for
// standard error, none when its text is empty. At status 2 its text is the
// one line of a usage error; at status 1 an error, which main prints by
// say(). The file it is in or about is `about` (as given; nullptr for none),
// whose name comes first ("NAME:LINE: why") or, with `name_last`, after the
// text ("can't open NAME"); the reason is the system's (the fault's error)
// or, where that would say less, `reason`; `after` comes last (most often
// empty).
struct Ending {
    int status = 0;
    const char* out = nullptr;
    Fault fault{};
    const char* about = nullptr;
    bool name_last = false;
    const char* reason = nullptr;
    Message after{};
};

// Each helper that meets a failure sets the ending and returns false (or
// nullptr) for its caller to hand back at once.

// A failure on the file `name` as a whole: "NAME: why"; with no name
// (nullptr), the program's own: "why".
bool fail_in(Ending& end, const char* name, const char* format, ...) PRINTF_FORMAT(3, 4);
bool fail_in(Ending& end, const char* name, const char* format, ...)
{
    end.status = 1;
    std::va_list args;
    va_start(args, format);
    set_fault_v(end.fault, whole_file(), format, args);
    va_end(args);
    end.about = name;
    return false;
}

bool fail(Ending& end, const char* text) { return fail_in(end, nullptr, "%s", text); }

// The program's own failure with the system's reason `error`, an errno
// value.
bool fail_system(Ending& end, int error, const char* text)
{
    end.status = 1;
    set_system_fault(end.fault, FaultKind::Content, whole_file(), error, text);
    return false;
}

bool usage_error(Ending& end, const Fault& why)
{
    end.status = 2;
    end.fault = why;
    return false;
}

// A file as the SVF's comment names it (which escapes it itself).
const char* shown_name(const char* name) { return is_standard_stream(name) ? "standard input" : name; }

// A file as messages and the reports name it: quoted as a value of the
// command line is, so that no byte of a name reaches the terminal raw.
QuotedArgument shown(const char* name) { return quote_argument(shown_name(name)); }

// A fault a reader or a check found in the file `name`.
bool fail_on(Ending& end, const char* name, const Fault& fault)
{
    end.status = 1;
    end.fault = fault;
    end.about = name;
    return false;
}

// A failure with the file `name` after its text ("can't open NAME"), and
// the system's reason `error` (0 for none).
bool fail_about(Ending& end, const char* text, const char* name, int error = 0)
{
    end.status = 1;
    set_system_fault(end.fault, FaultKind::Content, whole_file(), error, text);
    end.about = name;
    end.name_last = true;
    return false;
}

enum class Said { Error, Usage, Note };

// The one place that adds ERROR_PREFIX or the program's name to a message, the
// shown name of the file it is about (`about`, nullptr for none) and the
// system's reason, and prints it on standard error.
void say(Said kind, const Ending& said)
{
    const Fault& fault = said.fault;
    const QuotedArgument about = said.about != nullptr ? shown(said.about) : QuotedArgument{};
    Message text;
    if (said.about != nullptr && said.name_last) set_message(text, "%s %s", fault.text.text, about.text);
    else fault_text(fault, said.about != nullptr ? about.text : nullptr, text);
    const char* reason = said.reason != nullptr ? said.reason : fault.error != 0 ? std::strerror(fault.error) : "";
    const char* separator = *reason != '\0' ? ": " : "";
    switch (kind) {
    case Said::Error:
        std::fprintf(stderr, "%s%s%s%s%s\n", ERROR_PREFIX, text.text, separator, reason, said.after.text);
        break;
    // A usage error is one line and a pointer to the usage text, which would
    // push the line itself off a small terminal.
    case Said::Usage:
        std::fprintf(stderr, "quorin-inspect: %s\nTry 'quorin-inspect --help' for more information.\n", text.text);
        break;
    case Said::Note: std::fprintf(stderr, "quorin-inspect: %s\n", text.text); break;
    }
}

// A note for standard error, the run going on.
void say_note(const Message& note)
{
    Ending said;
    set_fault(said.fault, whole_file(), "%s", note.text);
    say(Said::Note, said);
}

// A failure of main's own, with the system's reason.
int say_failed(const char* what)
{
    Ending said;
    set_system_fault(said.fault, FaultKind::Content, whole_file(), errno, what);
    say(Said::Error, said);
    return 1;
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
    Fault why;
    for (int i = 0; i < EXPORT_COUNT; ++i) {
        if (exports[i].name == nullptr) continue;
        const QuotedArgument name = quote_argument(exports[i].name);
        for (const char* input : inputs)
            if (input != nullptr && target_is_input(exports[i].target, input)) {
                // As cp says it: the shell opened the input as standard output.
                if (exports[i].target.kind == TargetKind::StandardOutput) {
                    const QuotedArgument shown = quote_argument(is_standard_stream(input) ? "- (standard input)" : input);
                    usage_fault(why, "standard output, where the export %s goes, and the input %s are the same file",
                                name.text, shown.text);
                } else {
                    usage_fault(why, "the export %s would overwrite an input", name.text);
                }
                return usage_error(end, why);
            }
        for (int j = i + 1; j < EXPORT_COUNT; ++j) {
            if (exports[j].name == nullptr || !same_target(exports[i].target, exports[j].target)) continue;
            if (exports[i].target.kind == TargetKind::StandardOutput)
                usage_fault(why, "only one export can go to standard output");
            else
                usage_fault(why, "two exports name the same file %s", name.text);
            return usage_error(end, why);
        }
        if ((options.words || options.json) && exports[i].target.kind == TargetKind::StandardOutput) {
            usage_fault(why, "%s and the export %s both write standard output", options.words ? "--words" : "--json",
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
    const char* reason = nullptr;
    switch (fault) {
    case ExportFault::DanglingLink: reason = "a dangling symbolic link"; break;
    case ExportFault::LinkLoop: reason = "Too many levels of symbolic links"; break;
    case ExportFault::Directory: reason = "Is a directory"; break;
    case ExportFault::NoReader: reason = "a FIFO with no reader"; break;
    case ExportFault::PermissionDenied: reason = error != 0 ? nullptr : "Permission denied"; break;
    case ExportFault::DeviceName: reason = "a device name on Windows, not a file"; break;
    case ExportFault::TemporaryTaken: reason = "another process removed its temporary file"; break;
    case ExportFault::CopyOnWrite:
        reason = "it must be written in place, and on a copy-on-write file system a full disk could leave it part "
                 "written";
        break;
    case ExportFault::CantWrite:
    case ExportFault::None: break;
    }
    end.reason = reason;
    if (file.target.kind == TargetKind::StandardOutput) return fail_system(end, error, "can't write standard output");
    return fail_about(end, "can't write output file", file.name, error);
}

char* read_input(const char* name, std::size_t limit, const char* what, std::size_t& size, Ending& end)
{
    char* bytes = nullptr;
    int error = 0;
    switch (read_bounded(name, limit, bytes, size, error)) {
    case ReadResult::Read: return bytes;
    case ReadResult::CantOpen: fail_about(end, "can't open", name, error); break;
    case ReadResult::CantRead: fail_about(end, "can't read", name, error); break;
    case ReadResult::NoWriter:
        fail_about(end, "can't read", name);
        end.reason = "a FIFO with no writer";
        break;
    case ReadResult::DeviceName: fail_in(end, name, "a device name on Windows, not a file"); break;
    case ReadResult::NoMemory: fail_about(end, "can't allocate memory to read", name); break;
    case ReadResult::TooLarge: fail_in(end, name, "more than %zu bytes, larger than any %s", limit, what); break;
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
    if (!is_missing(name)) return true;
    const std::size_t size = root_length + 1;  // and its NUL
    char* root = static_cast<char*>(std::malloc(size));
    if (root == nullptr) return true;
    std::memcpy(root, name, root_length);
    root[size - 1] = '\0';
    bool refused = false;
    if (is_regular_file(root)) {
        const QuotedArgument shown_root = shown(root);
        root[root_length - 4] = '\0';
        refused = !fail_about(end, "can't open", name, ENOENT);
        set_message(end.after, " (quorin adds .stk to ROOT_NAME: for %s give it %s)", shown_root.text,
                    shown(root).text);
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
        return fail_in(end, name, "this is a recording (S-records), not a stacked file; check it with quorin-inspect %s",
                       quote_argument(name).text);
    return true;
}

// A stacked file read as quorin reads it, with the check's findings;
// nullptr when it cannot be read, or is a recording.
StackedCheck* checked_stacked_file(const char* name, std::uint32_t bank_address, Ending& end)
{
    auto* check = static_cast<StackedCheck*>(std::malloc(sizeof(StackedCheck)));
    if (check == nullptr) {
        fail(end, "can't allocate memory for the stacked file");
        return nullptr;
    }
    bool read = false;
    std::FILE* file = open_regular_file(name);
    if (file != nullptr) {
        read = check_stacked_stream(file, STACKED_FILE_LIMIT, bank_address, *check);
        if (file != stdin) std::fclose(file);
        if (!read && check->fault.kind == FaultKind::CantRead)
            fail_about(end, "can't read", name, check->fault.error);
        else if (!read)
            fail_in(end, name, "more than %llu bytes, larger than any stacked file",
                    static_cast<unsigned long long>(STACKED_FILE_LIMIT));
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
    // Nothing to write (no finding) is no call: an empty buffer holds no data.
    const bool written = !out.failed && (out.size == 0 || std::fwrite(out.data, 1, out.size, stream) == out.size) &&
                         std::fflush(stream) == 0;
    const int error = errno;
    const bool no_memory = out.failed;
    release(out);
    if (written) return true;
    if (no_memory) return fail(end, "can't allocate memory for the report");
    return fail_system(end, error, stream == stdout ? "can't write standard output" : "can't write standard error");
}

// --stk: the check's findings on standard error, then quorin's own verdict
// on the file and the comparison.
bool compare_with_stacked(const DecodedRecording& recording, const CommandLine& options, Ending& end)
{
    StackedCheck* check = checked_stacked_file(options.stk, options.bank_address, end);
    if (check == nullptr) return false;
    OutBuffer notes;
    put_stacked_findings(notes, shown(options.stk).text, check->findings);
    bool same = write_or_fail(stderr, notes, end);
    if (same && !check->read) same = fail_on(end, options.stk, check->fault);
    Fault fault;
    if (same && !compare_with_table(recording, check->table, fault)) same = fail_on(end, options.recording, fault);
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
        // An export's name as given: "-" is standard output here.
        if (file.text.failed) return fail_in(end, nullptr, "can't allocate memory for %s", quote_argument(file.name).text);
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
        Fault why;
        usage_fault(why, "--check-stk FILE.stk takes --bank ADDR and nothing else");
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
    Fault fault;
    if (!read_any_srecord_image(text, size, image, layout, fault)) {
        // A record begins with 'S', no hex digit: no recording looks like this.
        if (looks_like_stacked_header(text, first_line_length(text, size)))
            return fail_in(end, name,
                           "this is a stacked file, not a recording; check it with quorin-inspect --check-stk %s",
                           quote_argument(name).text);
        return fail_on(end, name, fault);
    }
    std::free(text);
    held.text = nullptr;
    if (!check_recording(image, recording, fault)) return fail_on(end, name, fault);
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
    if (report.text.failed) return fail(end, "can't allocate memory for the report");
    return true;
}

// The run, from the command line to the last export; whatever it comes to
// is left in `end` for main.
void run(int argc, char** argv, Ending& end)
{
    CommandLine options;
    Fault why;
    Message note;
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
    if (options.bank != nullptr && bank_note(options.bank, note)) say_note(note);
    // Test seam: lets the tests see that an interrupted run removes its
    // temporary files.
    if (std::getenv("QUORIN_INSPECT_NAMED_TEMPORARIES") != nullptr) use_named_temporaries();

    Export (&exports)[EXPORT_COUNT] = held.exports;
    bool to_standard_output = false;
    if (!resolve_exports(options, exports, to_standard_output, end)) return;
    auto* image = held.image = allocate_zeroed<ClockImage>();
    auto* recording = held.recording = static_cast<DecodedRecording*>(std::malloc(sizeof(DecodedRecording)));
    if (image == nullptr || recording == nullptr) {
        fail(end, "can't allocate memory for the clock image");
        return;
    }
    SRecordLayout layout;
    if (!read_recording(options.recording, *image, *recording, layout, end)) return;
    if (options.stk != nullptr && !compare_with_stacked(*recording, options, end)) return;

    if (options.xsvf != nullptr && xsvf_instruction_note(options.exports, options.chain, note)) say_note(note);
    // An export on standard output has it to itself.
    Export& report = held.report;
    report = {"-", {}, {}};
    if (!to_standard_output && !format_report(options, *recording, layout, report, end)) return;
    if (!write_all_exports(options, *image, *recording, exports, to_standard_output ? nullptr : &report, end)) return;
    release(report.text);  // its target, standard output, holds no path to release
    std::free(recording);
    std::free(image);
    held = RunHold{};
}

} // namespace

// What the run came to, printed (say), and the process ended with its
// status.
int main(int argc, char** argv)
{
    if (!hold_standard_descriptors()) return say_failed("can't open /dev/null for a closed standard stream");
    Ending end;
    run(argc, argv, end);
    if (end.out != nullptr) {
        if (std::fputs(end.out, stdout) != EOF && std::fflush(stdout) == 0) return 0;
        return say_failed("can't write standard output");
    }
    if (end.status == 2) say(Said::Usage, end);
    else if (*end.fault.text.text != '\0') say(Said::Error, end);
    return end.status;
}
