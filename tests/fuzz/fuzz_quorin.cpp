// Drives the stages of a run on arbitrary input: the first 4 bytes give
// BANK_ADDR (little endian), the rest is the stacked file. The stages return
// their verdict; none of them ends the process, which only main does.
// Checked on every input: a failure is one of the tool's messages, one line;
// a success leaves a table of 1 to 224 words as a prefix and exactly 114,700
// bytes of well-formed records that carry the image; and the reader asked for
// its notes (as quorin-inspect --check-stk asks) reads the same words with
// the same verdict. ASan watches the table and the image, each allocated on
// its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "run.h"
#include "srecord_reader.h"
#include "stacked_notes.h"
#include "stacked_reader.h"
#include "stream_sequencer.h"

namespace {

bool is_tool_message(const std::string& message)
{
    static const char* const fixed[] = {
        "Premature EOF in input file",
        "data format in input file",
        "more than 256 words in input file",
        "no program words in input file",
    };
    for (const char* text : fixed)
        if (message == text) return true;
    for (int words = MAX_WORDS + 1; words <= WORD_TABLE_SIZE; ++words)
        if (message == std::to_string(words) + " words in input file, at most 224 fit the clock image")
            return true;
    return false;
}

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// The records must read back, every one checked, into the same image.
void check_records(const SRecordText& text, const ClockImage& image)
{
    const auto decoded = std::make_unique<ClockImage>();
    Fault error;
    check(read_srecord_image(text.chars.data(), text.chars.size(), *decoded, error), "well-formed records");
    check(decoded->bytes == image.bytes, "records carry the image");
}

// Noting the readings must change nothing of what is read.
void check_notes_change_nothing(const std::uint8_t* bytes, std::size_t size, std::uint32_t bank_address,
                                const WordTable& table, bool read, const Fault& error)
{
    const auto noted = std::make_unique<WordTable>();
    const auto notes = std::make_unique<StackedNotes>();
    mark_table_empty(*noted);
    Fault noted_error;
    const bool noted_read = read_stacked_bytes(reinterpret_cast<const char*>(bytes), size, bank_address, *noted,
                                               noted_error, notes.get());
    check(noted_read == read, "the same verdict with notes");
    if (!read) check(std::strcmp(noted_error.text.text, error.text.text) == 0, "the same message with notes");
    const int words = count_words(table);
    check(count_words(*noted) == words, "the same word count with notes");
    for (int i = 0; i < words; ++i) {
        const WordEntry& a = table[static_cast<std::size_t>(i)];
        const WordEntry& b = (*noted)[static_cast<std::size_t>(i)];
        check(a.bank_flag == b.bank_flag && a.address == b.address && a.high_part == b.high_part &&
                  a.low_part == b.low_part,
              "the same words with notes");
    }
    check(notes->count >= 0 && notes->count <= MAX_STACKED_NOTES, "notes within their array");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    std::uint32_t bank_address = 0;
    for (int i = 3; i >= 0; --i) bank_address = bank_address << 8 | data[i];

    // Each on its own allocation, so that ASan sees a write past any of them.
    const auto table = std::make_unique<WordTable>();
    const auto image = std::make_unique<ClockImage>();
    const std::unique_ptr<SRecordText> text(new SRecordText);  // left unfilled: the writer fills all of it
    const auto input_bytes = std::make_unique<std::uint8_t[]>(size - 4 + 1);
    std::memcpy(input_bytes.get(), data + 4, size - 4);
    mark_table_empty(*table);

    std::FILE* input = fmemopen(input_bytes.get(), size - 4, "rb");
    if (input == nullptr) return 0;
    Fault error;
    const bool made = make_recording(input, bank_address, *table, *image, *text, error);
    {
        // The reader's verdict alone: make_recording adds the word count's.
        const auto plain = std::make_unique<WordTable>();
        mark_table_empty(*plain);
        Fault plain_error;
        const bool read = read_stacked_bytes(reinterpret_cast<const char*>(input_bytes.get()), size - 4, bank_address,
                                             *plain, plain_error);
        check_notes_change_nothing(input_bytes.get(), size - 4, bank_address, *plain, read, plain_error);
    }
    if (made) {
        const int words = count_words(*table);
        check(words >= 1 && words <= MAX_WORDS, "word count");
        for (int i = 0; i < WORD_TABLE_SIZE; ++i)
            check(((*table)[static_cast<std::size_t>(i)].bank_flag == BANK_EMPTY) == (i >= words), "filled prefix");
        check_records(*text, *image);
    } else {
        check(is_tool_message(error.text.text), "failure message is one of the tool's");
    }
    std::fclose(input);
    return 0;
}
