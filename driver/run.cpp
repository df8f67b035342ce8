#include "run.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <sys/stat.h>

#include "windows_names.h"
#endif

#include "control_escape.h"
#include "hex_field.h"
#include "named_temporaries.h"
#include "output_file.h"
#include "stacked_reader.h"
#include "stream_sequencer.h"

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

constexpr char NO_MEMORY[] = "can't allocate memory for bytes array\n";

// What a run holds (its names as given and as shown, the text)
// is the run's until the process ends, which releases it: a failure's
// message, printed by main, still names the files. Held here, it stays the
// process's own to the end.
struct RunHold {
    char* names[2];
    const char* shown[2];
    int shown_count;
    SRecordText* text;
};
RunHold held;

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

// ROOT_NAME whole, then the suffix; the zeroed block ends the text. nullptr
// with no memory.
char* file_name(const char* root, const char* suffix)
{
    const std::size_t root_length = std::strlen(root);
    const std::size_t suffix_length = std::strlen(suffix);
    auto* name = static_cast<char*>(std::calloc(root_length + suffix_length + 1, 1));
    if (name == nullptr) return nullptr;
    std::memcpy(name, root, root_length);
    std::memcpy(name + root_length, suffix, suffix_length);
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

// A name as quorin's messages print it (control_escape.h): the name itself
// when nothing in it needs escaping, as for every ordinary name, so that
// those messages read as they always have. nullptr with no memory.
const char* shown(const char* name)
{
    const std::size_t length = escaped_length(name);
    if (length == std::strlen(name)) return name;
    auto* escaped = static_cast<char*>(std::malloc(length + 1));
    if (escaped == nullptr) return nullptr;
    escape_controls(name, escaped, length + 1);
    if (held.shown_count < 2) held.shown[held.shown_count++] = escaped;
    return escaped;
}

void end_with(QuorinEnd& end, int status, std::FILE* stream, const char* text)
{
    end.status = status;
    end.stream = stream;
    end.pieces[0] = text;
}

void fail_with(QuorinEnd& end, const char* first, const char* second = nullptr, const char* third = nullptr,
               const char* fourth = nullptr, const char* fifth = nullptr)
{
    end_with(end, 1, stderr, first);
    end.error = true;
    end.pieces[1] = second;
    end.pieces[2] = third;
    end.pieces[3] = fourth;
    end.pieces[4] = fifth;
}

// A failure whose message names files: `before` the name, then `after`
// it, and for a second file the same again. With no memory to show a name,
// the message of no memory instead. A failure leaves what the run holds to
// the process end.
void fail_naming(QuorinEnd& end, const char* before, const char* name, const char* after = "\n",
                 const char* second = nullptr, const char* second_after = nullptr)
{
    const char* shown_name = shown(name);
    const char* shown_second = second != nullptr ? shown(second) : nullptr;
    if (shown_name == nullptr || (second != nullptr && shown_second == nullptr))
        fail_with(end, NO_MEMORY);
    else
        fail_with(end, before, shown_name, after, shown_second, second_after);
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
    char* input_name = held.names[0] = file_name(argv[1], ".stk");
    if (input_name == nullptr) return fail_with(end, NO_MEMORY);
    const std::uint32_t bank_address = parse_hex_field(argv[2], BANK_ADDR_MAX_CHARS);
    char* output_name = held.names[1] = file_name(argv[1], ".s0");
    if (output_name == nullptr) return fail_with(end, NO_MEMORY);

    // A failure leaves all of this to the process end.
    ClockImage& image = zeroed_image();
    auto* text = held.text = static_cast<SRecordText*>(std::malloc(sizeof(SRecordText)));
    if (text == nullptr) return fail_with(end, NO_MEMORY);
    WordTable table;
    mark_table_empty(table);

    // Test seam: see named_temporaries.h.
    if (std::getenv("QUORIN_NAMED_TEMPORARIES") != nullptr) use_named_temporaries();

#ifdef _WIN32
    // Opening a port (aux.stk, COM1.stk) waits on it: a name that does not open.
    if (windows_device(input_name) == WindowsDevice::Other)
        return fail_naming(end, "Can't open input file ", input_name);
#endif
    std::FILE* input = std::fopen(input_name, "rb");
    if (input == nullptr && !is_directory(input_name))
        return fail_naming(end, "Can't open input file ", input_name);
    // Emptied only once it is known not to be the input: a link from one
    // name to the other must not cost the stacked file.
    OutputFile output;
    switch (open_output(output_name, input, output)) {
    case OutputOpen::Opened: break;
    case OutputOpen::CantOpen: return fail_naming(end, "Can't open output file ", output_name);
    case OutputOpen::IsTheInput:
        return fail_naming(end, "output file ", output_name, " is the input file ", input_name, "\n");
    }
    if (input == nullptr) return fail_naming(end, "can't read input file ", input_name);

    if (!make_recording(input, bank_address, table, image, *text, end.fault)) {
        // quorin names neither the file nor the line of a fault in it.
        if (end.fault.kind == FaultKind::CantRead) return fail_naming(end, "can't read input file ", input_name);
        return fail_with(end, end.fault.text.text, "\n");
    }

    // The whole text is made before any of it is written, so that it can be
    // put in place in one step.
    if (!write_output(output, text->chars.data(), text->chars.size()))
        return fail_naming(end, "can't write output file ", output_name);
    std::fclose(input);
    std::free(text);
    std::free(output_name);
    std::free(input_name);
    held = RunHold{};
}
