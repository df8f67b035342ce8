// The inspector's verdicts in process: every rejection it can give, each
// provoked by one fault in a good recording and named by its exact message,
// and the round trip of good recordings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "frame_decode.h"
#include "recording.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"
#include "test_support.h"
#include "walk_support.h"

namespace {

// Two words, one in each bank: word 0 at 0x1FFFF, word 1 at 0x20000.
WordTable two_words()
{
    return table_of({{0, 0x1FFFF, 0x1234, 0x56789ABC}, {1, 0x20000, 0x0FED, 0xCBA98765}});
}

std::unique_ptr<ClockImage> composed(const WordTable& table)
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(table, *image);
    return image;
}

std::string records_of(const ClockImage& image)
{
    auto text = std::make_unique<SRecordText>();
    write_srecord_image(image, *text);
    return std::string(text->chars.begin(), text->chars.end());
}

// The verdict on `text`: "" for a good recording, else the message.
std::string verdict(const std::string& text)
{
    auto image = std::make_unique<ClockImage>();
    std::string why;
    if (!read_records(text, *image, why)) return why;
    auto recording = std::make_unique<DecodedRecording>();
    Fault fault{};
    const bool good = check_recording(*image, *recording, fault);
    Message message{};
    if (!good) fault_text(fault, nullptr, message);
    // The quick road alone gives the same verdict: it takes every good
    // recording, so a fault in it cannot hide behind the replay.
    auto quick = std::make_unique<DecodedRecording>();
    EXPECT_EQ(decode_if_exact(*image, *quick), good);
    return good ? "" : message.text;
}

// A stream that resets, walks to Shift-IR and shifts `levels` as its first
// instruction, then exits and holds TMS high to the end.
void first_instruction_of(ClockImage& image, const std::string& levels)
{
    image = ClockImage{};
    std::int32_t position = 0;
    put_tms_pattern("11111111" "0" "1100", image, position);
    put_tdi_pattern(levels.c_str(), image, position);
    put_tms_pattern("110", image, position);
    fill_tms_to_end(image, position);
}

// Two word cycles and the fill, without the closing frame.
void without_the_closing_frame(ClockImage& image)
{
    const WordTable table = two_words();
    image = ClockImage{};
    std::int32_t position = 0;
    put_preamble(table, image, position);
    for (std::int16_t w = 0; w < 2; ++w) put_word_cycle(w, table, image, position);
    fill_tms_to_end(image, position);
}

void set_level(ClockImage& image, std::int32_t clock, bool tms, bool level)
{
    const std::uint8_t mask = tms ? tms_mask(clock) : tdi_mask(clock);
    std::uint8_t& byte = image.bytes[clock_byte(clock)];
    byte = static_cast<std::uint8_t>(level ? byte | mask : byte & ~mask);
}

constexpr bool TMS = true;
constexpr bool TDI = false;

// A good recording's stream of two words with a reset and a return to
// Run-Test/Idle slipped in after `after_cycles` of its word cycles (before
// the first word, or before the closing frame): every scan is as it should
// be, but the controller resets before the closing frame.
std::unique_ptr<ClockImage> reset_before_the_words(const WordTable& table, int after_cycles = 0)
{
    auto image = std::make_unique<ClockImage>();
    std::int32_t position = 0;
    put_preamble(table, *image, position);
    for (std::int16_t w = 0; w < 2; ++w) {
        if (w == after_cycles) put_tms_pattern("1110", *image, position);
        put_word_cycle(w, table, *image, position);
    }
    if (after_cycles == 2) put_tms_pattern("1110", *image, position);
    put_postamble(1, table, *image, position);
    return image;
}

// The closing frame shifted with a detour through Pause-DR after its 101st
// level: all 286 levels still reach the register and the controller still
// ends held in reset, three clocks late. Only composing again tells.
std::unique_ptr<ClockImage> pause_in_the_closing_frame(const WordTable& table)
{
    auto image = std::make_unique<ClockImage>();
    std::int32_t position = 0;
    put_preamble(table, *image, position);
    for (std::int16_t w = 0; w < 2; ++w) put_word_cycle(w, table, *image, position);
    put_tms_pattern("100", *image, position);
    const std::string frame = expected_frame(table[1], 1, false);
    for (int k = 0; k < 286; ++k) {
        const std::int32_t clock = position + k + (k > 100 ? 3 : 0);
        if (frame[static_cast<std::size_t>(k)] == '1') set_level(*image, clock, TDI, true);
    }
    position += 100;
    put_tms_pattern("1010", *image, position);  // Exit1-DR, Pause-DR, Exit2-DR, Shift-DR
    position += 185 - 1;
    put_tms_pattern("11", *image, position);  // Exit1-DR on the last level, Update-DR
    fill_tms_to_end(*image, position);
    return image;
}

struct ImageFault {
    const char* what;
    std::function<void(ClockImage&)> damage;
    const char* message;
};

// Every offset of a frame, fixed or free, flipped alone in a good frame:
// a fixed cell is named by its offset, the first of two when a later one
// is wrong too; a field, bank select or strobe cell is free to hold either
// level, and a frame with every fixed cell right names none (-1).
TEST(RecordingCheck, TheFirstMisplacedFixedCellIsNamed)
{
    const std::string good = expected_frame({0, 0x1FFFF, 0x1234, 0x56789ABC}, 5, false);
    auto bits_of = [](const std::string& levels) {
        FrameBits bits{};
        for (int k = 0; k < FRAME_LENGTH; ++k)
            if (levels[static_cast<std::size_t>(k)] == '1') set_frame_level(bits, k);
        return bits;
    };
    auto free_cell = [](int k) {
        return k == 3 || k == 4 || (k >= 6 && k <= 29) || (k >= 160 && k <= 174 && k % 2 == 0) ||
               (k >= 177 && k <= 271 && k % 2 == 1) || k == 275;
    };
    EXPECT_EQ(misplaced_fixed_cell(bits_of(good)), -1);
    for (int k = 0; k < FRAME_LENGTH; ++k) {
        SCOPED_TRACE(k);
        std::string flipped = good;
        flipped[static_cast<std::size_t>(k)] ^= '0' ^ '1';
        EXPECT_EQ(misplaced_fixed_cell(bits_of(flipped)), free_cell(k) ? -1 : k);
        flipped[FRAME_LENGTH - 1] ^= '0' ^ '1';  // the last offset, a fixed cell
        if (k < FRAME_LENGTH - 1) EXPECT_EQ(misplaced_fixed_cell(bits_of(flipped)), free_cell(k) ? FRAME_LENGTH - 1 : k);
    }
}

// How two frames differ: every offset counted, in every word of the frame,
// the first two named.
TEST(RecordingCheck, FramesDifferAtEachOffsetCounted)
{
    const struct {
        std::vector<int> offsets;
        int first, second;
    } cases[] = {
        {{}, -1, -1}, {{0}, 0, -1}, {{285}, 285, -1}, {{0, 1, 64}, 0, 1}, {{63, 64, 128, 192, 256, 285}, 63, 64},
    };
    for (const auto& c : cases) {
        FrameBits a{};
        for (int k = 0; k < 286; ++k) set_frame_level(a, k);
        FrameBits b = a;
        for (const int offset : c.offsets) b[static_cast<std::size_t>(offset / 64)] ^= std::uint64_t{1} << offset % 64;
        const FrameDifference d = frame_difference(a, b);
        EXPECT_EQ(d.count, static_cast<int>(c.offsets.size()));
        EXPECT_EQ(d.first, c.first);
        EXPECT_EQ(d.second, c.second);
    }
}

TEST(RecordingCheck, EveryFaultOfTheRecordingIsNamed)
{
    const WordTable table = two_words();
    // Word 0's setup frame shifts on 323-608, its strobe frame on 614-899;
    // word 1's on 905-1190 and 1196-1481; the closing frame on 1487-1772.
    const ImageFault faults[] = {
        {"no reset at all", [](ClockImage& image) { for (auto& b : image.bytes) b &= TDI_NIBBLE; },
         "clock 0: the recording never brings the TAP controller to Test-Logic-Reset"},
        {"scan of the wrong kind", [](ClockImage& image) { set_level(image, 311, TMS, false); },
         "clocks 313-317: scan 3 is a data scan, expected an instruction scan"},
        {"wrong instruction", [](ClockImage& image) { set_level(image, 16, TDI, false); },
         "clocks 13-16: instruction 0000, expected 0001"},
        {"data scan cut short", [](ClockImage& image) { set_level(image, 400, TMS, true); },
         "clocks 323-400: the data scan shifts 78 levels, expected 286"},
        {"data scan that shifts one level", [](ClockImage& image) { set_level(image, 323, TMS, true); },
         "clocks 323-323: the data scan shifts 1 level, expected 286"},
        {"data scan that shifts nothing", [](ClockImage& image) { set_level(image, 322, TMS, true); },
         "clocks 321-609: the data scan shifts no level, expected 286"},
        {"fixed cell", [](ClockImage& image) { set_level(image, 22 + 38, TDI, true); },
         "clocks 22-307: offset 38 is 1, expected its fixed 0"},
        {"fixed cell low", [](ClockImage& image) { set_level(image, 22 + 30, TDI, false); },
         "clocks 22-307: offset 30 is 0, expected its fixed 1"},
        {"fixed cell at the first offset", [](ClockImage& image) { set_level(image, 22, TDI, false); },
         "clocks 22-307: offset 0 is 0, expected its fixed 1"},
        {"fixed cell in the frame's last word", [](ClockImage& image) { set_level(image, 22 + 279, TDI, true); },
         "clocks 22-307: offset 279 is 1, expected its fixed 0"},
        {"TMS and TDI 1 on every clock", [](ClockImage& image) { image.bytes.fill(0xFF); },
         "clock 4: 0 scans in all, expected two instructions, the preamble frame, a setup and a strobe frame "
         "for every word and the closing frame"},
        {"data scan past a frame's words",
         [](ClockImage& image) { for (int c = 608; c < 899; ++c) set_level(image, c, TMS, false); },
         "clocks 323-899: the data scan shifts 577 levels, expected 286"},
        {"reset left on the first clock after it", [](ClockImage& image) { set_level(image, 5, TMS, false); },
         "clocks 8-10: the instruction scan shifts no level, expected 0001"},
        {"setup frame with the strobe low", [](ClockImage& image) { set_level(image, 323 + 275, TDI, false); },
         "clocks 323-608: setup frame of word 0 has a bank select or the strobe at 0, expected all three at 1"},
        {"setup frame with a bank select low", [](ClockImage& image) { set_level(image, 905 + 4, TDI, false); },
         "clocks 905-1190: setup frame of word 1 has a bank select or the strobe at 0, expected all three at 1"},
        {"index out of sequence", [](ClockImage& image) { set_level(image, 905 + 174, TDI, false); },
         "clocks 905-1190: setup frame carries index 0, expected 1"},
        {"strobe frame keeps its strobe", [](ClockImage& image) { set_level(image, 614 + 275, TDI, true); },
         "clocks 614-899: strobe frame of word 0 differs from its setup frame at 1 offsets, expected "
         "exactly the strobe and one bank select"},
        {"strobe frame drops both bank selects", [](ClockImage& image) { set_level(image, 614 + 4, TDI, false); },
         "clocks 614-899: strobe frame of word 0 differs from its setup frame at 3 offsets, expected "
         "exactly the strobe and one bank select"},
        {"preamble differs", [](ClockImage& image) { set_level(image, 22 + 177, TDI, true); },
         "clocks 22-307: the preamble frame differs from the first setup frame"},
        {"closing frame differs", [](ClockImage& image) { set_level(image, 1487 + 177, TDI, false); },
         "clocks 1487-1772: the closing frame differs from the last setup frame"},
        {"closing frame repeats the first word's",
         [](ClockImage& image) {
             for (std::int32_t k = 0; k < FRAME_LENGTH; ++k) set_level(image, 1487 + k, TDI, tdi_at(image, 323 + k));
         },
         "clocks 1487-1772: the closing frame differs from the last setup frame"},
        {"no reset at the end",
         [](ClockImage& image) { for (std::int32_t c = 1775; c < CLOCK_COUNT; ++c) set_level(image, c, TMS, false); },
         "clock 131071: the recording ends in Run-Test/Idle, expected to be held in Test-Logic-Reset"},
        {"an instruction of 32 levels", [](ClockImage& image) { first_instruction_of(image, "10101010101010101010101010101010"); },
         "clocks 13-44: instruction 10101010101010101010101010101010, expected 0001"},
        {"an instruction of 33 levels", [](ClockImage& image) { first_instruction_of(image, std::string(33, '1')); },
         "clocks 13-45: the instruction scan shifts 33 levels, expected 0001"},
        {"no closing frame", without_the_closing_frame,
         "clock 1481: 7 scans in all, expected two instructions, the preamble frame, a setup and a strobe "
         "frame for every word and the closing frame"},
        {"reset only by the fill", [](ClockImage& image) { image.bytes[0] = 0; },
         "clock 1777: 0 scans in all, expected two instructions, the preamble frame, a setup and a strobe "
         "frame for every word and the closing frame"},
        {"excursion from the held reset", [](ClockImage& image) { set_level(image, 2000, TMS, false); },
         "clock 2000: the TAP controller leaves Test-Logic-Reset, expected it held there to the last clock"},
        {"TDI outside any shift", [](ClockImage& image) { set_level(image, 50000, TDI, true); },
         "clock 50000: TDI is 1, but quorin writes 0 here for the words this recording carries"},
        {"TMS low on the first clock", [](ClockImage& image) { set_level(image, 0, TMS, false); },
         "clock 0: TMS is 0, but quorin writes 1 here for the words this recording carries"},
        {"TDI between two scans", [](ClockImage& image) { set_level(image, 610, TDI, true); },
         "clock 610: TDI is 1, but quorin writes 0 here for the words this recording carries"},
    };
    for (const ImageFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        auto image = composed(table);
        fault.damage(*image);
        EXPECT_EQ(verdict(records_of(*image)), fault.message);
    }
    // The fullest recording holds as many scans as any may: its fault is
    // named as another's is.
    const auto full = composed(table_of(sample_words(MAX_WORDS)));
    set_level(*full, 22 + 38, TDI, true);
    EXPECT_EQ(verdict(records_of(*full)), "clocks 22-307: offset 38 is 1, expected its fixed 0");
    EXPECT_EQ(verdict(records_of(*reset_before_the_words(table))),
              "clock 322: Test-Logic-Reset entered before the closing frame");
    // Between the last strobe frame and the closing frame, the last scan.
    EXPECT_EQ(verdict(records_of(*reset_before_the_words(table, 2))),
              "clock 1486: Test-Logic-Reset entered before the closing frame");
    const auto paused = pause_in_the_closing_frame(table);
    const TestWalk walk = walk_of(*paused);
    ASSERT_EQ(walk.scans.size(), 8u);
    EXPECT_EQ(walk.scans.back().levels, expected_frame(table[1], 1, false));
    EXPECT_EQ(verdict(records_of(*paused)),
              "clock 1587: TMS is 1, but quorin writes 0 here for the words this recording carries");
}

// Scans each of the right kind and length: the two instructions, then
// `frames` whole frames back to back from Update-DR, none through
// Run-Test/Idle (all of them, when `frames` is more than the image has
// clocks for), every level 0. Returns the clock of the last scan's last shift.
std::int32_t frames_back_to_back(ClockImage& image, int& frames)
{
    std::int32_t position = 0;
    const std::string frame(FRAME_LENGTH, '0');
    put_tms_pattern("11111" "0" "1100", image, position);  // reset, Run-Test/Idle, Shift-IR
    put_tdi_pattern(TDI_FIRST_INSTRUCTION, image, position);
    put_tms_pattern("11" "100", image, position);  // Update-IR, Shift-DR
    put_tdi_pattern(frame.c_str(), image, position);
    put_tms_pattern("11" "1100", image, position);  // Update-DR, Shift-IR
    put_tdi_pattern(TDI_SECOND_INSTRUCTION, image, position);
    std::int32_t last_shift = 0;
    // A frame from Update: Select-DR, Capture-DR, Shift-DR, its levels (the
    // last leaves Shift) and Update-DR; the scan before it ends on its own
    // last shift, which the walk that follows takes.
    int made = 0;
    for (; made < frames && position + 2 + 3 + FRAME_LENGTH - 1 + 1 < CLOCK_COUNT; ++made) {
        put_tms_pattern("11" "100", image, position);
        put_tdi_pattern(frame.c_str(), image, position);
        last_shift = position;
    }
    frames = made;
    fill_tms_to_end(image, position);
    return last_shift;
}

// The scan count, at its edges: no word, a frame short of a word, one
// word, the most words, and as many scans as the image has clocks for
// (the walk must still hold the last, where the count is named). A count
// that is a recording's goes on to the next rule, here the first fixed
// cell of the preamble frame.
TEST(RecordingCheck, TheScanCountAtItsEdges)
{
    const std::string not_a_count =
        " scans in all, expected two instructions, the preamble frame, a setup and a strobe frame for every word and "
        "the closing frame";
    // The preamble frame shifts from clock 18: 5 + 1 + 4 to Shift-IR, 4
    // levels, 5 to Shift-DR (the first level shifts on entering it).
    const std::string fixed_cell = "clocks 18-303: offset 0 is 0, expected its fixed 1";
    const struct {
        int frames;  // data scans after the second instruction
        int scans;
        bool counted;
    } cases[] = {
        {1, 4, false}, {2, 5, false}, {3, 6, true}, {4, 7, false}, {2 * MAX_WORDS + 1, 2 * MAX_WORDS + 4, true},
        {2 * MAX_WORDS + 2, 2 * MAX_WORDS + 5, false}, {1000, 453, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scans);
        auto image = std::make_unique<ClockImage>();
        int frames = c.frames;
        const std::int32_t last_shift = frames_back_to_back(*image, frames);
        ASSERT_EQ(frames + 3, c.scans);
        EXPECT_EQ(walk_of(*image).scans.size(), static_cast<std::size_t>(c.scans));
        EXPECT_EQ(verdict(records_of(*image)),
                  c.counted ? fixed_cell
                            : "clock " + std::to_string(last_shift) + ": " + std::to_string(c.scans) + not_a_count);
    }
}

struct TextFault {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* message;
};

TEST(RecordingCheck, EveryFaultOfTheRecordsIsNamed)
{
    const std::string good = records_of(*composed(two_words()));
    constexpr std::size_t LINE = 28;  // a data record and its CR LF
    const TextFault faults[] = {
        {"not an S1 record", [](std::string& t) { t[4 * LINE + 1] = '2'; },
         "line 5: \"S20B00200F0F0F0F0F0F0F0F5C\" is not an S1 record of 8 bytes"},
        {"lower-case digit", [](std::string& t) { t[3] = 'b'; }, "line 1: '0b' is not two upper-case hex digits"},
        {"wrong byte count", [](std::string& t) { t[3] = 'C'; }, "line 1: byte count 0C, expected 0B"},
        {"bad checksum", [](std::string& t) { t[9 * LINE + 25] = t[9 * LINE + 25] == '0' ? '1' : '0'; },
         nullptr},
        {"address out of order", [](std::string& t) { t.erase(99 * LINE, LINE); },
         "line 100: address 0320, expected 0318"},
        {"text after S9", [](std::string& t) { t += "S5030000FC\r\n"; }, "line 4098: text after the S9 record"},
        {"early end of file", [](std::string& t) { t.resize(99 * LINE); },
         "line 100: missing; expected 4096 S1 records and the S9 record"},
        {"end cut mid-line", [](std::string& t) { t.resize(99 * LINE + 10); },
         "line 100: \"S10B0318F0\" has no line feed; lines end with CR LF or LF"},
        {"no end record", [](std::string& t) { t.resize(4096 * LINE); }, "line 4097: missing the S9 record"},
        {"end record without its line end", [](std::string& t) { t.resize(t.size() - 2); },
         "line 4097: the S9 record has no line end"},
        {"another end record", [](std::string& t) { t.replace(4096 * LINE, 10, "S9030001FB"); },
         "line 4097: \"S9030001FB\", expected the S9 record \"S9030000FC\""},
        {"CR alone ends the lines",
         [](std::string& t) { for (std::size_t at; (at = t.find('\n')) != std::string::npos;) t.erase(at, 1); },
         "line 1: \"S10B0000F0F06000B10C0F00E8\\x0DS10B0008080F0...\" has no line feed; lines end with CR LF or "
         "LF"},
        {"control bytes are escaped", [](std::string& t) { t.replace(0, 6, "\x1b]0;\x07\\"); },
         "line 1: \"\\x1B]0;\\x07\\x5C00F0F06000B10C0F00E8\" is not an S1 record of 8 bytes"},
    };
    for (const TextFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        std::string text = good;
        fault.damage(text);
        const std::string message = verdict(text);
        if (fault.message != nullptr) EXPECT_EQ(message, fault.message);
        else EXPECT_EQ(message.rfind("line 10: checksum ", 0), 0u) << message;
    }
    std::string lf_only;
    for (char c : good)
        if (c != '\r') lf_only += c;
    EXPECT_EQ(verdict(lf_only), "");
    EXPECT_EQ(verdict(good), "");
}

// A good recording gives back its words, and composing them gives back its
// bytes: the inspector accepts nothing quorin would not write.
TEST(RecordingCheck, RoundTripOfGoodRecordings)
{
    for (int n : {1, 2, 100, MAX_WORDS}) {
        SCOPED_TRACE(n);
        const std::vector<WordEntry> words = sample_words(n);
        const auto image = composed(table_of(words));
        auto recording = std::make_unique<DecodedRecording>();
        Fault fault{};
        ASSERT_TRUE(check_recording(*image, *recording, fault)) << fault.text.text;
        EXPECT_TRUE(decode_if_exact(*image, *std::make_unique<DecodedRecording>()));
        ASSERT_EQ(recording->word_count, n);
        ASSERT_EQ(recording->scan_count, scan_count(n));
        for (int i = 0; i < n; ++i) {
            const WordEntry& want = words[static_cast<std::size_t>(i)];
            const RecordedWord& got = recording->words[static_cast<std::size_t>(i)];
            EXPECT_EQ(got.bank, want.bank_flag);
            EXPECT_EQ(got.address, want.address & 0xFFFFFFu);
            EXPECT_EQ(got.high_part, want.high_part & 0xFFFFu);
            EXPECT_EQ(got.low_part, want.low_part);
        }
        EXPECT_EQ(recording->reset_clock, 4);
        EXPECT_EQ(recording->held_from, 320 + 582 * n + 293);
        // Each scan's levels are those the walk sees at that place.
        const TestWalk walk = walk_of(*image);
        ASSERT_EQ(walk.scans.size(), static_cast<std::size_t>(recording->scan_count));
        for (int s = 0; s < recording->scan_count; ++s) {
            const RecordedScan& scan = recording->scans[static_cast<std::size_t>(s)];
            std::string levels;
            for (int k = 0; k < scan.length; ++k) levels += frame_level(scan.levels, k) ? '1' : '0';
            EXPECT_EQ(levels, walk.scans[static_cast<std::size_t>(s)].levels) << s;
            EXPECT_EQ(scan.first, walk.scans[static_cast<std::size_t>(s)].first) << s;
        }
    }
}


// The scans read where the table lays them out take the words as given:
// any level at odds with what its piece carries is named, in a frame, an
// instruction or the closing frame; the recording's own levels pass.
TEST(RecordingCheck, TheScansAreReadWhereTheTableLaysThemOut)
{
    const WordTable table = two_words();
    const auto good = composed(table);
    auto recording = std::make_unique<DecodedRecording>();
    Fault fault{};
    ASSERT_TRUE(check_recording(*good, *recording, fault));
    Fault none{};
    EXPECT_TRUE(read_laid_out_scans(*good, *recording, 2, 4, none));
    // A level of word 1's setup frame, of the second instruction, of the
    // closing frame, and the first word given as another.
    for (const std::int32_t clock : {905 + 100, 314 + 1, 1487 + 285}) {
        SCOPED_TRACE(clock);
        auto image = std::make_unique<ClockImage>(*good);
        set_level(*image, clock, TDI, !tdi_at(*image, clock));
        EXPECT_FALSE(read_laid_out_scans(*image, *recording, 2, 4, fault));
        Message message{};
        fault_text(fault, nullptr, message);
        EXPECT_STREQ(message.text, "clock 0: a scan differs from what the stream's layout places there");
    }
    recording->words[0].low_part ^= 1;
    EXPECT_FALSE(read_laid_out_scans(*good, *recording, 2, 4, fault));
}
} // namespace
