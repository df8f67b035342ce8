// quorin-inspect: read, check and export a recording written by quorin.
// Exit status: 0 a good recording (and, with --stk, the same words), 1 a bad
// recording, a mismatch with the stacked file or an I/O failure, 2 a usage
// error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chain.h"
#include "options.h"
#include "fail.h"
#include "file_io.h"
#include "hex_field.h"
#include "recording.h"
#include "report.h"
#include "srecord_format.h"
#include "srecord_reader.h"
#include "stacked_reader.h"
#include "svf_export.h"
#include "timing.h"
#include "vcd_export.h"
#include "xsvf_export.h"

#ifndef QUORIN_VERSION
#define QUORIN_VERSION "unknown"
#endif

namespace {

constexpr char USAGE[] =
    "Usage: quorin-inspect [OPTIONS] FILE.s0\n"
    "Reads and checks a recording written by quorin, then reports what it holds.\n"
    "\n"
    "  --words                      print the word table it carries instead of the report:\n"
    "                               INDEX BANK ADDRESS DATA\n"
    "  --stk FILE.stk --bank ADDR   also check that it carries exactly the words of\n"
    "                               FILE.stk, with BANK_ADDR ADDR\n"
    "  --svf OUT.svf                write the same scans as SVF\n"
    "  --xsvf OUT.xsvf              write them as XSVF, for microcontroller players\n"
    "  --vcd OUT.vcd                write the recording as a VCD waveform (tdi, tdo, tck, tms)\n"
    "  --chain LIST                 the target's place on its JTAG chain, from TDI: the\n"
    "                               instruction length of every other device and T for\n"
    "                               the target, as in 8,T,5; the others are held in BYPASS\n"
    "  --no-check                   leave out the TDO checks, for players that cannot read TDO\n"
    "  --tck HZ                     TCK rate (1000000, 1M, 500k): FREQUENCY in the SVF, and\n"
    "                               the playing times in the report\n"
    "  --version                    print the version\n"
    "  -h, --help                   print this text\n"
    "\n"
    "Exit status: 0 a good recording (exactly what quorin writes for its words; with\n"
    "--stk, also the same words), 1 a bad recording, a mismatch with FILE.stk or an\n"
    "I/O failure, 2 a usage error.\n";

// No recording is longer than SRECORD_FILE_BYTES (with LF line ends it is
// a little shorter); the bound leaves room to name what follows one.
constexpr std::size_t RECORDING_LIMIT = 2 * SRECORD_FILE_BYTES;
// A stacked file holds at most 256 words of lines of at most 255 characters;
// this leaves room for any blank lines around them.
constexpr std::size_t STACKED_LIMIT = 1u << 20;

struct Options {
    const char* recording = nullptr;
    const char* stk = nullptr;
    const char* bank = nullptr;
    const char* svf = nullptr;
    const char* xsvf = nullptr;
    const char* vcd = nullptr;
    const char* chain = nullptr;
    bool words = false;
    ExportOptions exports = default_export_options();
};

[[noreturn]] void usage_error(const char* format, const char* value)
{
    std::fputs("quorin-inspect: ", stderr);
    std::fprintf(stderr, format, value);
    std::fprintf(stderr, "\n%s", USAGE);
    std::exit(2);
}

void print_and_exit(const char* text)
{
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written) fail("ERROR: can't write standard output\n");
    std::exit(0);
}

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto is = [arg](const char* name) { return std::strcmp(arg, name) == 0; };
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error("%s needs a value", arg);
            return argv[++i];
        };
        if (is("-h") || is("--help")) print_and_exit(USAGE);
        if (is("--version")) print_and_exit("quorin-inspect " QUORIN_VERSION "\n");
        if (is("--words")) options.words = true;
        else if (is("--stk")) options.stk = value();
        else if (is("--bank")) options.bank = value();
        else if (is("--svf")) options.svf = value();
        else if (is("--xsvf")) options.xsvf = value();
        else if (is("--vcd")) options.vcd = value();
        else if (is("--chain")) options.chain = value();
        else if (is("--no-check")) options.exports.check_tdo = false;
        else if (is("--tck")) {
            Message why;
            if (!parse_tck(value(), options.exports.tck_hz, why)) usage_error("%s", why.text);
        }
        else if (arg[0] == '-' && arg[1] != '\0') usage_error("unknown option %s", arg);
        else if (options.recording == nullptr) options.recording = arg;
        else usage_error("more than one recording: %s", arg);
    }
    if (options.recording == nullptr) usage_error("no recording named%s", "");
    if ((options.stk == nullptr) != (options.bank == nullptr)) usage_error("--stk and --bank go together%s", "");
    if (options.chain != nullptr) {
        Message why;
        if (!parse_chain(options.chain, options.exports.chain, why)) usage_error("%s", why.text);
        if (options.xsvf != nullptr && !xsvf_fits(options.exports.chain, options.chain, why))
            usage_error("%s", why.text);
    }
    return options;
}

// An export must not land on an input or on another export.
void check_outputs(const Options& options)
{
    const char* const outputs[] = {options.svf, options.xsvf, options.vcd};
    const char* const inputs[] = {options.recording, options.stk};
    for (std::size_t i = 0; i < sizeof outputs / sizeof outputs[0]; ++i) {
        if (outputs[i] == nullptr) continue;
        for (const char* input : inputs)
            if (input != nullptr && (std::strcmp(outputs[i], input) == 0 || same_file(outputs[i], input)))
                usage_error("the export %s would overwrite an input", outputs[i]);
        for (std::size_t j = i + 1; j < sizeof outputs / sizeof outputs[0]; ++j)
            if (outputs[j] != nullptr && (std::strcmp(outputs[i], outputs[j]) == 0 || same_file(outputs[i], outputs[j])))
                usage_error("two exports name the same file %s", outputs[i]);
    }
}

char* read_input(const char* name, std::size_t limit, const char* what, std::size_t& size)
{
    char* bytes = nullptr;
    switch (read_bounded(name, limit, bytes, size)) {
    case ReadResult::Read: return bytes;
    case ReadResult::CantOpen: fail("ERROR: can't open %s\n", name);
    case ReadResult::CantRead: fail("ERROR: can't read %s\n", name);
    case ReadResult::TooLarge: fail("ERROR: %s: more than %zu bytes, larger than any %s\n", name, limit, what);
    }
    return nullptr;
}

void compare_with_stacked(const DecodedRecording& recording, const Options& options)
{
    std::size_t size = 0;
    char* bytes = read_input(options.stk, STACKED_LIMIT, "stacked file", size);
    WordTable table;
    mark_table_empty(table);
    read_stacked_bytes(bytes, size, parse_hex_field(options.bank, BANK_ADDR_LIMIT), table);
    std::free(bytes);
    Message message;
    if (!compare_with_table(recording, table, message)) fail("%s\n", message.text);
}

void write_export(const char* name, OutBuffer& text)
{
    if (text.failed) fail("ERROR: can't allocate memory for %s\n", name);
    if (!write_file_safely(name, text.data, text.size)) fail("ERROR: can't write output file %s\n", name);
    release(text);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse_options(argc, argv);
    check_outputs(options);

    auto* image = static_cast<ClockImage*>(std::calloc(1, sizeof(ClockImage)));
    auto* recording = static_cast<DecodedRecording*>(std::malloc(sizeof(DecodedRecording)));
    if (image == nullptr || recording == nullptr) fail("ERROR: can't allocate memory for the clock image\n");

    std::size_t size = 0;
    char* text = read_input(options.recording, RECORDING_LIMIT, "recording", size);
    Message message;
    if (!read_srecord_image(text, size, *image, message)) fail("%s\n", message.text);
    std::free(text);
    if (!check_recording(*image, *recording, message)) fail("%s\n", message.text);
    if (options.stk != nullptr) compare_with_stacked(*recording, options);

    if (options.svf != nullptr) {
        OutBuffer svf;
        write_svf(*recording, options.recording, options.exports, svf);
        write_export(options.svf, svf);
    }
    if (options.xsvf != nullptr) {
        OutBuffer xsvf;
        write_xsvf(*recording, options.exports, xsvf);
        write_export(options.xsvf, xsvf);
    }
    if (options.vcd != nullptr) {
        OutBuffer vcd;
        write_vcd(*image, vcd);
        write_export(options.vcd, vcd);
    }

    OutBuffer out;
    if (options.words) {
        put_word_list(out, *recording);
    } else {
        put_report(out, options.recording, *recording);
        put_tck_timing(out, *recording, options.exports);
    }
    if (out.failed) fail("ERROR: can't allocate memory for the report\n");
    const bool written = std::fwrite(out.data, 1, out.size, stdout) == out.size && std::fflush(stdout) == 0;
    if (!written) fail("ERROR: can't write standard output\n");
    release(out);
    std::free(recording);
    std::free(image);
    return 0;
}
