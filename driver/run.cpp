#include "run.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <sys/stat.h>

#include "windows_names.h"
#endif

#include "hex_field.h"
#include "named_temporaries.h"
#include "output_file.h"
#include "stacked_reader.h"
#include "stream_sequencer.h"

// What a run holds (its names, the text) is the run's until the process
// ends, which releases it: a failure's message, printed by main, still
// names the files. Held here, it stays the process's own to the end; a
// name outside this file, so that no optimiser drops the stores that keep
// it reachable (a leak checker would then take it for lost).
struct RunHold {
    char* names[2];
    SRecordText* text;
};
RunHold quorin_run_hold;

namespace {

// Kept letter for letter as quorin has always printed it, for the scripts
// and documents that quote it: "BANK_ADDDR" with its three Ds is part of the
// text, not a slip to mend. So is "bytes array" in the memory message below,
// whatever it is that could not be allocated.
constexpr char USAGE[] =
    "Usage:       quorin ROOT_NAME BANK_ADDDR\n"
    "Description: reads ROOT_NAME.stk, generates ROOT_NAME.s0\n"
    "Notes:       generate ROOT_NAME.stk with"
    "\n           \"marlik -a ARCH_NAME -f B |-ram| -pm ROOT_NAME\"\n"
    "             BANK_ADDR = start address of PM Bank 1, in hex\n";

#ifndef QUORIN_VERSION
#define QUORIN_VERSION "unknown"
#endif



// The image starts all zero (clock_image.h). Static storage is zero when
// the process starts, at no cost to the run, where calloc would clear its
// 32 KB itself; a second run in one process clears it again.
ClockImage run_image;
bool run_image_used = false;

ClockImage& zeroed_image()
{
    if (run_image_used) run_image = ClockImage{};
    run_image_used = true;
    return run_image;
}

// ROOT_NAME whole, then the suffix and the NUL. nullptr with no memory.
char* file_name(const char* root, const char* suffix)
{
    const std::size_t root_length = std::strlen(root);
    const std::size_t suffix_length = std::strlen(suffix);
    const std::size_t size = root_length + suffix_length + 1;
    auto* name = static_cast<char*>(std::malloc(size));
    if (name == nullptr) return nullptr;
    std::memcpy(name, root, root_length);
    std::memcpy(name + root_length, suffix, suffix_length);
    name[size - 1] = '\0';
    return name;
}

// Windows does not open a directory as a file, where Linux opens it and
// fails its first read: both report a read failure, once the output is open.
bool is_directory(const char* name)
{
#ifdef _WIN32
    struct _stat info;
    return _stat(name, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
#else
    (void)name;
    return false;
#endif
}

void end_with(QuorinEnd& end, int status, std::FILE* stream, const char* text)
{
    end.status = status;
    end.stream = stream;
    end.text = text;
}

// A failure; one that names files gives `before` the name, then `after` it,
// and for a second file the same again. A failure leaves what the run holds
// to the process end.
void fail_with(QuorinEnd& end, const char* before, const char* name = nullptr, const char* after = nullptr,
               const char* second = nullptr, const char* second_after = nullptr)
{
    end_with(end, 1, stderr, before);
    end.error = true;
    end.names[0] = name;
    end.after[0] = after;
    end.names[1] = second;
    end.after[1] = second_after;
}

} // namespace

QuorinCommand quorin_command(int argc, const char* const* argv)
{
    if (argc == 3) return QuorinCommand::Run;
    if (argc != 2) return QuorinCommand::Usage;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return QuorinCommand::Help;
    if (std::strcmp(argv[1], "--version") == 0) return QuorinCommand::Version;
    return QuorinCommand::Usage;
}

bool make_recording(std::FILE* input, std::uint32_t bank_address, WordTable& table, ClockImage& image,
                    SRecordText& text, Fault& error)
{
    if (!read_stacked_file(input, bank_address, table, error)) return false;
    const int words = count_words(table);
    switch (word_count_verdict(words)) {
    case WordCount::Fits: break;
    case WordCount::None: set_fault(error, whole_file(), "no program words in input file"); return false;
    case WordCount::TooMany:
        set_fault(error, whole_file(), "%d words in input file, at most %d fit the clock image", words, MAX_WORDS);
        return false;
    }
    compose_stream(table, image);
    write_srecord_image(image, text);
    return true;
}

void run_quorin(int argc, char** argv, QuorinEnd& end)
{
    end = QuorinEnd{};
    switch (quorin_command(argc, argv)) {
    case QuorinCommand::Run: break;
    case QuorinCommand::Help: return end_with(end, 0, stdout, USAGE);
    case QuorinCommand::Version: return end_with(end, 0, stdout, "quorin " QUORIN_VERSION "\n");
    case QuorinCommand::Usage: return end_with(end, 1, stderr, USAGE);
    }
    char* input_name = quorin_run_hold.names[0] = file_name(argv[1], ".stk");
    if (input_name == nullptr) return fail_with(end, QUORIN_NO_MEMORY);
    const std::uint32_t bank_address = parse_hex_field(argv[2], BANK_ADDR_MAX_CHARS);
    char* output_name = quorin_run_hold.names[1] = file_name(argv[1], ".s0");
    if (output_name == nullptr) return fail_with(end, QUORIN_NO_MEMORY);

    // A failure leaves all of this to the process end.
    ClockImage& image = zeroed_image();
    auto* text = quorin_run_hold.text = static_cast<SRecordText*>(std::malloc(sizeof(SRecordText)));
    if (text == nullptr) return fail_with(end, QUORIN_NO_MEMORY);
    WordTable table;
    mark_table_empty(table);

    // Test seam: see named_temporaries.h.
    if (std::getenv("QUORIN_NAMED_TEMPORARIES") != nullptr) use_named_temporaries();

#ifdef _WIN32
    // Opening a port (aux.stk, COM1.stk) waits on it: a name that does not open.
    if (windows_device(input_name) == WindowsDevice::Other)
        return fail_with(end, "Can't open input file ", input_name);
#endif
    std::FILE* input = std::fopen(input_name, "rb");
    if (input == nullptr && !is_directory(input_name))
        return fail_with(end, "Can't open input file ", input_name);
    // Emptied only once it is known not to be the input: a link from one
    // name to the other must not cost the stacked file.
    OutputFile output;
    switch (open_output(output_name, input, output)) {
    case OutputOpen::Opened: break;
    case OutputOpen::CantOpen: return fail_with(end, "Can't open output file ", output_name);
    case OutputOpen::IsTheInput:
        return fail_with(end, "output file ", output_name, " is the input file ", input_name);
    }
    if (input == nullptr) return fail_with(end, "can't read input file ", input_name);

    if (!make_recording(input, bank_address, table, image, *text, end.fault)) {
        // quorin names neither the file nor the line of a fault in it.
        if (end.fault.kind == FaultKind::CantRead) return fail_with(end, "can't read input file ", input_name);
        return fail_with(end, end.fault.text.text);
    }

    // The whole text is made before any of it is written, so that it can be
    // put in place in one step.
    switch (write_output(output, text->chars.data(), text->chars.size())) {
    case OutputWrite::Written: break;
    case OutputWrite::Failed: return fail_with(end, "can't write output file ", output_name);
    case OutputWrite::Taken:
        return fail_with(end, "can't write output file ", output_name, ": another process removed its temporary file");
    }
    std::fclose(input);
    std::free(text);
    std::free(output_name);
    std::free(input_name);
    quorin_run_hold = RunHold{};
}
