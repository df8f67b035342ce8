// The inspector fuzz target's seeds, held to the property the fuzz target
// checks: a recording the inspector accepts is what quorin writes for the
// words it reports, byte for byte once LF line ends are read as CR LF; a
// damaged one is rejected where its damage is. Every file in the seed
// folder is listed here, so a seed cannot be added or lost unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "recording.h"
#include "srecord_reader.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"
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
    {"bad-checksum.s0", 0, "ERROR: line 1234: checksum "},
    {"bad-cut-short.s0", 0, "ERROR: line 2000: "},
    {"bad-not-hex.s0", 0, "ERROR: line 1: 'G0' "},
    {"bad-tdi-outside-shift.s0", 0, "ERROR: clock 50000: TDI "},
    {"bad-tms-in-reset-tail.s0", 0, "ERROR: clock 100000: "},
    {"bad-pause-dr-detour.s0", 0, "ERROR: clock 423: TMS "},
    {"bad-zero-words.s0", 0, "ERROR: clocks 323-323: "},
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

// What quorin writes for the words of `recording`, composed and written by
// quorin's own composer and record writer.
std::string written_for(const DecodedRecording& recording)
{
    WordTable table;
    mark_table_empty(table);
    for (int w = 0; w < recording.word_count; ++w) {
        const RecordedWord& word = recording.words[static_cast<std::size_t>(w)];
        table[static_cast<std::size_t>(w)] = {static_cast<std::uint8_t>(word.bank), word.address, word.high_part,
                                              word.low_part};
    }
    const auto image = std::make_unique<ClockImage>();
    compose_stream(table, *image);
    const auto text = std::make_unique<SRecordText>();
    write_srecord_image(*image, *text);
    return std::string(text->chars.data(), text->chars.size());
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
    verdict.accepted = read_srecord_image(text.data(), text.size(), *image, verdict.message) &&
                       check_recording(*image, recording, verdict.message);
    return verdict;
}

TEST(FuzzSeeds, TheFolderHoldsExactlyTheListedSeeds)
{
    std::set<std::string> listed;
    for (const Seed& seed : SEEDS) listed.insert(seed.name);
    std::set<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(INSPECT_SEEDS_DIR, error), end; !error && it != end; it.increment(error))
        found.insert(it->path().filename().string());
    ASSERT_FALSE(error) << INSPECT_SEEDS_DIR << ": " << error.message();
    EXPECT_EQ(found, listed);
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
        EXPECT_EQ(first_difference(with_crlf(text), written_for(*recording)), std::string::npos);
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

} // namespace
