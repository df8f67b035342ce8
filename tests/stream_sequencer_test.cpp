#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "stream_sequencer.h"
#include "walk_support.h"
#include "test_support.h"

namespace {

std::unique_ptr<ClockImage> stream_of(const WordTable& table)
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(table, *image);
    return image;
}

TEST(StreamSequencer, EveryTableBeginsAlike)
{
    for (int words : {1, 2, 3, 224}) {
        SCOPED_TRACE(words);
        const auto image = stream_of(table_of(sample_words(words)));
        expect_opening_bytes(*image);
    }
}

// Where the last frame's clocks end, worked out by hand: the bytes of the
// closing frame's last clocks and of the walk into the fill, then TMS held
// at 1 with TDI at 0 to the image's last byte.
TEST(StreamSequencer, TheFillHoldsTmsFromTheLastFrameToTheEnd)
{
    const struct {
        const char* what;
        std::vector<WordEntry> words;
        std::vector<std::pair<std::size_t, std::uint8_t>> last_bytes;  // before the fill
        std::size_t fill_from;
    } cases[] = {
        {"one word of zeros", {{0, 0, 0, 0}}, {{297, 0xC7}, {298, 0xE0}}, 299},
        {"the full image", sample_words(MAX_WORDS), {{32744, 0xB1}}, 32745},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = stream_of(table_of(c.words));
        for (const auto& [at, byte] : c.last_bytes) EXPECT_EQ(image->bytes[at], byte) << at;
        for (std::size_t k = c.fill_from; k < image->bytes.size(); ++k) ASSERT_EQ(image->bytes[k], 0xF0) << k;
    }
}

TEST(StreamSequencer, FramesLieWhereTheirIndexPutsThem)
{
    const std::vector<WordEntry> words = sample_words(2);
    const auto image = stream_of(table_of(words));
    EXPECT_EQ(tdi_levels(*image, 22, 286), expected_frame(words[0], 0, false));    // preamble
    EXPECT_EQ(tdi_levels(*image, 323, 286), expected_frame(words[0], 0, false));
    EXPECT_EQ(tdi_levels(*image, 614, 286), expected_frame(words[0], 0, true));
    EXPECT_EQ(tdi_levels(*image, 905, 286), expected_frame(words[1], 1, false));
    EXPECT_EQ(tdi_levels(*image, 1196, 286), expected_frame(words[1], 1, true));
    EXPECT_EQ(tdi_levels(*image, 1487, 286), expected_frame(words[1], 1, false));  // closing
    for (std::int32_t clock = 1775; clock < CLOCK_COUNT; ++clock) {
        ASSERT_TRUE(tms_at(*image, clock)) << clock;
        ASSERT_FALSE(tdi_at(*image, clock)) << clock;
    }
    EXPECT_FALSE(tms_at(*image, 1774));
}

TEST(StreamSequencer, FirstEmptyEntryEndsTheWalk)
{
    std::vector<WordEntry> words = sample_words(5);
    WordTable table = table_of(words);
    table[2].bank_flag = BANK_EMPTY;
    const auto cut = stream_of(table);
    words.resize(2);
    EXPECT_EQ(cut->bytes, stream_of(table_of(words))->bytes);
}

// The walk an IEEE 1149.1 controller takes through the image: reset, the two
// instructions, 2N + 2 data scans of 286 levels carrying the frames in order,
// then Test-Logic-Reset from the third clock of the fill to the end.
TEST(StreamSequencer, TapWalk)
{
    for (int n : {1, 2, 7, MAX_WORDS}) {
        SCOPED_TRACE(n);
        const std::vector<WordEntry> words = sample_words(n);
        const auto image = stream_of(table_of(words));

        const TestWalk walk = walk_of(*image);
        EXPECT_EQ(walk.reset_clock, 4);  // five clocks of TMS 1 reset every state
        std::vector<std::string> expected{"0001", expected_frame(words[0], 0, false), "0011"};
        for (int i = 0; i < n; ++i) {
            expected.push_back(expected_frame(words[static_cast<std::size_t>(i)], i, false));
            expected.push_back(expected_frame(words[static_cast<std::size_t>(i)], i, true));
        }
        expected.push_back(expected_frame(words.back(), n - 1, false));

        std::vector<std::int32_t> first_clocks{13, 22, 314};
        for (int i = 0; i < n; ++i) {
            first_clocks.push_back(323 + 582 * i);
            first_clocks.push_back(614 + 582 * i);
        }
        first_clocks.push_back(323 + 582 * n);

        ASSERT_EQ(walk.scans.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool instruction = i == 0 || i == 2;
            EXPECT_EQ(walk.scans[i].instruction, instruction) << "scan " << i;
            EXPECT_EQ(walk.scans[i].levels, expected[i]) << "scan " << i;
            EXPECT_EQ(walk.scans[i].first, first_clocks[i]) << "scan " << i;
        }

        const std::int32_t reset_from = 320 + 582 * n + 293;
        EXPECT_EQ(walk.first_reset, reset_from);
        EXPECT_EQ(walk.reset_count, 1);
        EXPECT_EQ(walk.held_from, reset_from);
        EXPECT_EQ(walk.final_state, TapState::TestLogicReset);
    }
}

// Tables the image cannot take are refused before composing; composed all
// the same, they write nothing outside the image.
TEST(StreamSequencer, TablesOutsideTheCapacityStayInsideTheImage)
{
    struct {
        ClockImage image;
        std::array<std::uint8_t, 256> after;
    } guarded{};
    compose_stream(table_of(sample_words(WORD_TABLE_SIZE)), guarded.image);
    for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0);

    const auto empty = stream_of(table_of({}));
    EXPECT_EQ(empty->bytes[0], 0xF0);
}

} // namespace
