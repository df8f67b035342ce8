// quorin-inspect: decode, verify and export a recording written by quorin.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export.h"
#include "fail.h"
#include "hex_field.h"
#include "recording.h"
#include "srecord_reader.h"
#include "stacked_reader.h"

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
    "  --vcd OUT.vcd                write the recording as a VCD waveform (tck, tms, tdi)\n"
    "  -h, --help                   print this text\n";

struct Options {
    const char* recording = nullptr;
    const char* stk = nullptr;
    const char* bank = nullptr;
    const char* svf = nullptr;
    const char* vcd = nullptr;
    bool words = false;
};

[[noreturn]] void usage_error(const char* why)
{
    std::fprintf(stderr, "quorin-inspect: %s\n%s", why, USAGE);
    std::exit(2);
}

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error((arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (arg == "--words") options.words = true;
        else if (arg == "--stk") options.stk = value();
        else if (arg == "--bank") options.bank = value();
        else if (arg == "--svf") options.svf = value();
        else if (arg == "--vcd") options.vcd = value();
        else if (arg.size() > 1 && arg[0] == '-') usage_error(("unknown option " + arg).c_str());
        else if (options.recording == nullptr) options.recording = argv[i];
        else usage_error("more than one recording");
    }
    if (options.recording == nullptr) usage_error("no recording named");
    if ((options.stk == nullptr) != (options.bank == nullptr)) usage_error("--stk and --bank go together");
    return options;
}

std::string read_whole_file(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) fail("ERROR: can't open %s\n", name);
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    if (std::ferror(file)) fail("ERROR: can't read %s\n", name);
    std::fclose(file);
    return text;
}

void write_whole_file(const char* name, const std::string& text)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) fail("ERROR: can't open output file %s\n", name);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) fail("ERROR: can't write output file %s\n", name);
}

std::string word_line(const RecordedWord& word)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d %d %06X %04X%08X", word.index, word.bank, word.address & 0xFFFFFFu,
                  word.high_part & 0xFFFFu, word.low_part);
    return line;
}

const char* role_name(FrameRole role)
{
    switch (role) {
    case FrameRole::Preamble: return "preamble frame";
    case FrameRole::Setup: return "setup frame";
    case FrameRole::Strobe: return "strobe frame";
    case FrameRole::Closing: return "closing frame";
    }
    return "";
}

void print_report(const char* name, const Recording& recording)
{
    const TapWalk& walk = recording.walk;
    std::printf("%s: a well-formed recording\n", name);
    std::printf("records: 4096 S1 records of 8 bytes at 0000-7FF8 and the S9 record, checksums good\n");
    std::printf("clock %d: Test-Logic-Reset from any start state\n", walk.reset_clock);
    std::printf("scans:\n");
    std::size_t next_frame = 0;
    for (std::size_t i = 0; i < walk.scans.size(); ++i) {
        const TapScan& scan = walk.scans[i];
        std::printf("  clocks %6d-%6d  ", scan.first, scan.last);
        if (scan.instruction) {
            std::printf("instruction %s (SIR 4 TDI (%s))\n", scan.levels.c_str(), svf_hex(scan.levels).c_str());
            continue;
        }
        const RecordedFrame& frame = recording.frames[next_frame++];
        const RecordedWord& word = recording.words[static_cast<std::size_t>(frame.word)];
        std::printf("%-14s index %3u bank %d address %06X data %04X%08X\n", role_name(frame.role),
                    frame.fields.index, word.bank, frame.fields.address,
                    static_cast<unsigned>(frame.fields.data >> 32), static_cast<unsigned>(frame.fields.data));
    }
    int banks[2] = {0, 0};
    for (const RecordedWord& word : recording.words) ++banks[word.bank];
    std::printf("words: %zu (bank 0: %d, bank 1: %d)\n", recording.words.size(), banks[0], banks[1]);
    std::printf("clock %d: Test-Logic-Reset, held to the last clock (%d)\n", walk.held_from, CLOCK_COUNT - 1);
}

// Exits with the first difference between the recording and the stacked file.
void compare_with_stacked(const Recording& recording, const char* stk, const char* bank)
{
    WordTable table;
    mark_table_empty(table);
    std::FILE* input = std::fopen(stk, "rb");
    if (input == nullptr) fail("ERROR: Can't open input file %s\n", stk);
    read_stacked_file(input, stk, parse_hex_field(bank, BANK_ADDR_LIMIT), table);
    std::fclose(input);

    const int expected = count_words(table);
    const std::size_t found = recording.words.size();
    for (int i = 0; i < expected && static_cast<std::size_t>(i) < found; ++i) {
        const WordEntry& want = table[static_cast<std::size_t>(i)];
        const RecordedWord& got = recording.words[static_cast<std::size_t>(i)];
        if (want.bank_flag != got.bank)
            fail("ERROR: word %d: bank expected %d, found %d\n", i, want.bank_flag, got.bank);
        if ((want.address & 0xFFFFFFu) != got.address)
            fail("ERROR: word %d: address expected %06X, found %06X\n", i, want.address & 0xFFFFFFu, got.address);
        if ((want.high_part & 0xFFFFu) != got.high_part || want.low_part != got.low_part)
            fail("ERROR: word %d: data expected %04X%08X, found %04X%08X\n", i, want.high_part & 0xFFFFu,
                 want.low_part, got.high_part, got.low_part);
    }
    if (static_cast<std::size_t>(expected) != found)
        fail("ERROR: word count expected %d, found %zu\n", expected, found);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse_options(argc, argv);
    auto* image = static_cast<ClockImage*>(std::calloc(1, sizeof(ClockImage)));
    if (image == nullptr) fail("ERROR: can't allocate memory for the clock image\n");

    std::string error;
    if (!read_srecord_image(read_whole_file(options.recording), *image, error)) fail("%s\n", error.c_str());
    Recording recording;
    if (!check_recording(*image, recording, error)) fail("%s\n", error.c_str());

    if (options.stk != nullptr) compare_with_stacked(recording, options.stk, options.bank);
    if (options.svf != nullptr) write_whole_file(options.svf, svf_of(recording, options.recording));
    if (options.vcd != nullptr) write_whole_file(options.vcd, vcd_of(*image));

    if (options.words)
        for (const RecordedWord& word : recording.words) std::printf("%s\n", word_line(word).c_str());
    else
        print_report(options.recording, recording);
    std::free(image);
    return 0;
}
