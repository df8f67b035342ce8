// Both fuzz targets' seeds, held to the properties the fuzz targets check.
// The inspector's: a recording the inspector accepts is what quorin writes
// for the words it reports, byte for byte once LF line ends are read as CR
// LF; a damaged one is rejected where its damage is. quorin's: a stacked
// file gives its words or exactly one of quorin's messages, a recording of
// well-formed records, and the same words when the reader notes what it
// reads. Every file in each seed folder is listed here, so a seed cannot be
// added or lost unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "recording.h"
#include "run.h"
#include "stacked_notes.h"
#include "stacked_reader.h"
#include "srecord_reader.h"
#include "srecord_writer.h"
#include "test_support.h"

namespace {

struct Seed {
    const char* name;
    int words;          // a good recording's word count; 0 for a damaged one
    const char* fault;  // a damaged one's message begins so: where, and what
};

const Seed SEEDS[] = {
    {"good-1-word-crlf.s0", 1, nullptr},
    {"good-2-words-lf.s0", 2, nullptr},
    {"good-100-words-crlf.s0", 100, nullptr},
    {"good-224-words-lf.s0", 224, nullptr},
    {"bad-checksum.s0", 0, "line 1234: checksum "},
    {"bad-cut-short.s0", 0, "line 2000: "},
    {"bad-not-hex.s0", 0, "line 1: 'G0' "},
    {"bad-tdi-outside-shift.s0", 0, "clock 50000: TDI "},
    {"bad-tms-in-reset-tail.s0", 0, "clock 100000: "},
    {"bad-pause-dr-detour.s0", 0, "clock 423: TMS "},
    {"bad-zero-words.s0", 0, "clocks 323-323: "},
};

std::string seed_path(const char* name) { return std::string(INSPECT_SEEDS_DIR) + "/" + name; }

// The file with every LF that has no CR before it given one.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// What quorin writes for the words `recording` reports, through the whole
// run from a stacked file on: the words a block each, with the BANK_ADDR
// that puts each in its bank (the lowest address of bank 1). Empty when
// quorin refuses them.
std::string quorin_writes(const DecodedRecording& recording)
{
    std::uint32_t bank_address = 0xFFFFFFFF;
    std::string stacked;
    for (int w = 0; w < recording.word_count; ++w) {
        const RecordedWord& word = recording.words[static_cast<std::size_t>(w)];
        if (word.bank == 1) bank_address = std::min(bank_address, word.address);
        char block[64];
        std::snprintf(block, sizeof block, "20000000%08X00000006\r\n%04X %08X\r\n", word.address, word.high_part,
                      word.low_part);
        stacked += block;
    }
    const auto table = std::make_unique<WordTable>();
    const auto image = std::make_unique<ClockImage>();
    const auto text = std::make_unique<SRecordText>();
    mark_table_empty(*table);
    std::FILE* input = memory_stream(stacked);
    Fault error{};
    const bool made = make_recording(input, bank_address, *table, *image, *text, error);
    std::fclose(input);
    EXPECT_TRUE(made) << error.text.text;
    return made ? std::string(text->chars.data(), text->chars.size()) : std::string();
}

// The offset of the first byte that differs, or the shorter length when one
// is a prefix of the other; npos when they are equal.
std::size_t first_difference(const std::string& a, const std::string& b)
{
    if (a == b) return std::string::npos;
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

struct Verdict {
    bool accepted;
    Message message;
};

Verdict inspect_bytes(const std::string& text, DecodedRecording& recording)
{
    const auto image = std::make_unique<ClockImage>();
    Verdict verdict{};
    Fault fault{};
    verdict.accepted = read_srecord_image(text.data(), text.size(), *image, fault) &&
                       check_recording(*image, recording, fault);
    if (!verdict.accepted) fault_text(fault, nullptr, verdict.message);
    return verdict;
}

std::set<std::string> files_in(const char* folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.insert(it->path().filename().string());
    EXPECT_FALSE(error) << folder << ": " << error.message();
    return found;
}

TEST(FuzzSeeds, TheFolderHoldsExactlyTheListedSeeds)
{
    std::set<std::string> listed;
    for (const Seed& seed : SEEDS) listed.insert(seed.name);
    EXPECT_EQ(files_in(INSPECT_SEEDS_DIR), listed);
}

TEST(FuzzSeeds, EachGoodSeedIsWhatQuorinWritesForItsWords)
{
    for (const Seed& seed : SEEDS) {
        if (seed.words == 0) continue;
        SCOPED_TRACE(seed.name);
        const std::string text = read_file(seed_path(seed.name));
        // Each good seed has the line ends its name says, all of one kind.
        const bool lf = std::string(seed.name).find("-lf") != std::string::npos;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), lf ? 0 : 4097);
        EXPECT_EQ(text.size(), lf ? 110603u : 114700u);

        const auto recording = std::make_unique<DecodedRecording>();
        const Verdict verdict = inspect_bytes(text, *recording);
        ASSERT_TRUE(verdict.accepted) << verdict.message.text;
        EXPECT_EQ(recording->word_count, seed.words);
        EXPECT_EQ(first_difference(with_crlf(text), quorin_writes(*recording)), std::string::npos);
    }
}

TEST(FuzzSeeds, EachDamagedSeedIsRejectedWhereItsDamageIs)
{
    for (const Seed& seed : SEEDS) {
        if (seed.words != 0) continue;
        SCOPED_TRACE(seed.name);
        const std::string text = read_file(seed_path(seed.name));
        ASSERT_FALSE(text.empty());
        const auto recording = std::make_unique<DecodedRecording>();
        const Verdict verdict = inspect_bytes(text, *recording);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(std::string(verdict.message.text).rfind(seed.fault, 0), 0u) << verdict.message.text;
    }
}

// quorin's seeds: four bytes of BANK_ADDR, least significant first, then
// the stacked file; each with the words it gives or the message it stops with.
struct StackedSeed {
    const char* name;
    int words;
    const char* message;  // nullptr when the recording is made
};

const StackedSeed STACKED_SEEDS[] = {
    {"blank", 0, "no program words in input file"},
    {"empty", 0, "no program words in input file"},
    {"eof-mark", 1, nullptr},
    {"example", 5, nullptr},
    {"full-224", 224, nullptr},
    {"lf-digit", 64, nullptr},
    {"lf-only", 0, "no program words in input file"},
    {"long-line", 2, nullptr},
    {"nul-bytes", 2, nullptr},
    {"one-token", 0, "data format in input file"},
    {"premature", 1, "Premature EOF in input file"},
    {"refill-224", 224, nullptr},
    {"refill-crlf", 150, nullptr},
    {"refill-header", 30, nullptr},
    {"refill-token", 200, nullptr},
    {"too-many-257", 256, "more than 256 words in input file"},
    {"wide", 0, "no program words in input file"},
    {"worked", 2, nullptr},
    {"wrap", 2, nullptr},
};

TEST(FuzzSeeds, QuorinsFolderHoldsExactlyTheListedSeeds)
{
    std::set<std::string> listed;
    for (const StackedSeed& seed : STACKED_SEEDS) listed.insert(seed.name);
    EXPECT_EQ(files_in(QUORIN_SEEDS_DIR), listed);
}

TEST(FuzzSeeds, EachOfQuorinsSeedsGivesItsWordsOrItsMessage)
{
    for (const StackedSeed& seed : STACKED_SEEDS) {
        SCOPED_TRACE(seed.name);
        std::string bytes = read_file(std::string(QUORIN_SEEDS_DIR) + "/" + seed.name);
        ASSERT_GE(bytes.size(), 4u);
        std::uint32_t bank_address = 0;
        for (int i = 3; i >= 0; --i) bank_address = bank_address << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
        std::string stacked = bytes.substr(4);

        const auto table = std::make_unique<WordTable>();
        const auto image = std::make_unique<ClockImage>();
        const auto text = std::make_unique<SRecordText>();
        mark_table_empty(*table);
        std::FILE* input = memory_stream(stacked);
        Fault error{};
        const bool made = make_recording(input, bank_address, *table, *image, *text, error);
        std::fclose(input);
        EXPECT_EQ(count_words(*table), seed.words);
        if (seed.message != nullptr) {
            EXPECT_FALSE(made);
            EXPECT_STREQ(error.text.text, seed.message);
        } else {
            ASSERT_TRUE(made) << error.text.text;
            const auto decoded = std::make_unique<ClockImage>();
            Fault fault{};
            ASSERT_TRUE(read_srecord_image(text->chars.data(), text->chars.size(), *decoded, fault)) << fault.text.text;
            EXPECT_EQ(decoded->bytes, image->bytes);
        }

        // Noting what it reads changes nothing of what the reader reads.
        const auto noted = std::make_unique<WordTable>();
        const auto notes = std::make_unique<StackedNotes>();
        mark_table_empty(*noted);
        Fault noted_error{};
        read_stacked_bytes(stacked.data(), stacked.size(), bank_address, *noted, noted_error, notes.get());
        ASSERT_EQ(count_words(*noted), seed.words);
        for (int i = 0; i < seed.words; ++i) {
            const WordEntry& a = (*table)[static_cast<std::size_t>(i)];
            const WordEntry& b = (*noted)[static_cast<std::size_t>(i)];
            EXPECT_TRUE(a.bank_flag == b.bank_flag && a.address == b.address && a.high_part == b.high_part &&
                        a.low_part == b.low_part)
                << i;
        }
    }
}

} // namespace
