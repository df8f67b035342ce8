// Where every piece of the recording stands. The TAP patterns between the
// stable states are given once here; the clock counts of the preamble, a
// word cycle and the postamble, and the place of every scan, follow from
// them and the frame length. The sequencer lays the patterns; the inspector
// finds the scans where this says they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clock_image.h"
#include "frame_layout.h"

// TMS walks between the stable states and the two instructions, one
// character a clock, earliest first.
constexpr char TMS_ANY_TO_RESET[] = "11111111";     // Test-Logic-Reset from any state, held
constexpr char TMS_RESET_TO_IDLE[] = "0";           // Run-Test/Idle
constexpr char TMS_IDLE_TO_SHIFT_IR[] = "1100";     // Select-DR, Select-IR, Capture-IR, Shift-IR
constexpr char TMS_IDLE_TO_SHIFT_DR[] = "100";      // Select-DR, Capture-DR, Shift-DR
constexpr char TMS_EXIT_TO_IDLE[] = "110";          // Exit1, Update, Run-Test/Idle
constexpr char TDI_FIRST_INSTRUCTION[] = "0001";    // first shifted level first
constexpr char TDI_SECOND_INSTRUCTION[] = "0011";

template <std::size_t N>
constexpr std::int32_t clocks_of(const char (&)[N])
{
    return static_cast<std::int32_t>(N - 1);
}

// A shift (an instruction or a frame) hands its last clock to the exit
// pattern that follows, so it advances the position by one clock less.
constexpr std::int32_t advance_of_shift(std::int32_t levels) { return levels - 1; }

constexpr std::int32_t INSTRUCTION_LENGTH = clocks_of(TDI_FIRST_INSTRUCTION);
static_assert(clocks_of(TDI_SECOND_INSTRUCTION) == INSTRUCTION_LENGTH, "instructions of one length");

// A data scan from Run-Test/Idle back to it.
constexpr std::int32_t DATA_SCAN_CLOCKS =
    clocks_of(TMS_IDLE_TO_SHIFT_DR) + advance_of_shift(FRAME_LENGTH) + clocks_of(TMS_EXIT_TO_IDLE);
constexpr std::int32_t INSTRUCTION_SCAN_CLOCKS =
    clocks_of(TMS_IDLE_TO_SHIFT_IR) + advance_of_shift(INSTRUCTION_LENGTH) + clocks_of(TMS_EXIT_TO_IDLE);

// The first clock of each scan's shift, and the lengths of the pieces.
constexpr std::int32_t FIRST_INSTRUCTION_AT =
    clocks_of(TMS_ANY_TO_RESET) + clocks_of(TMS_RESET_TO_IDLE) + clocks_of(TMS_IDLE_TO_SHIFT_IR);
constexpr std::int32_t PREAMBLE_FRAME_AT = FIRST_INSTRUCTION_AT - clocks_of(TMS_IDLE_TO_SHIFT_IR) +
                                           INSTRUCTION_SCAN_CLOCKS + clocks_of(TMS_IDLE_TO_SHIFT_DR);
constexpr std::int32_t SECOND_INSTRUCTION_AT = PREAMBLE_FRAME_AT - clocks_of(TMS_IDLE_TO_SHIFT_DR) +
                                               DATA_SCAN_CLOCKS + clocks_of(TMS_IDLE_TO_SHIFT_IR);
constexpr std::int32_t PREAMBLE_CLOCKS =
    SECOND_INSTRUCTION_AT - clocks_of(TMS_IDLE_TO_SHIFT_IR) + INSTRUCTION_SCAN_CLOCKS;
constexpr std::int32_t WORD_CYCLE_CLOCKS = 2 * DATA_SCAN_CLOCKS;  // setup frame, strobe frame
constexpr std::int32_t POSTAMBLE_CLOCKS = DATA_SCAN_CLOCKS;       // closing frame, before the fill

static_assert(FIRST_INSTRUCTION_AT == 13 && PREAMBLE_FRAME_AT == 22 && SECOND_INSTRUCTION_AT == 314 &&
                  PREAMBLE_CLOCKS == 320 && WORD_CYCLE_CLOCKS == 582 && POSTAMBLE_CLOCKS == 291,
              "the clock counts of the recording");

constexpr std::int32_t word_cycle_at(std::int32_t word) { return PREAMBLE_CLOCKS + WORD_CYCLE_CLOCKS * word; }
constexpr std::int32_t setup_frame_at(std::int32_t word)
{
    return word_cycle_at(word) + clocks_of(TMS_IDLE_TO_SHIFT_DR);
}
constexpr std::int32_t strobe_frame_at(std::int32_t word) { return setup_frame_at(word) + DATA_SCAN_CLOCKS; }
constexpr std::int32_t closing_frame_at(std::int32_t words) { return setup_frame_at(words); }
// Where TMS is held at 1 to the end: the fill after the postamble, and the
// clock of it that enters Test-Logic-Reset (Select-DR, Select-IR, Reset).
constexpr std::int32_t fill_at(std::int32_t words) { return word_cycle_at(words) + POSTAMBLE_CLOCKS; }
constexpr std::int32_t RESET_CLOCKS_FROM_IDLE = 3;
constexpr std::int32_t held_reset_at(std::int32_t words) { return fill_at(words) + RESET_CLOCKS_FROM_IDLE - 1; }

// The most words whose pieces fit before the image's end, leaving the fill
// room to reach Test-Logic-Reset.
constexpr int MAX_WORDS =
    (CLOCK_COUNT - PREAMBLE_CLOCKS - POSTAMBLE_CLOCKS - RESET_CLOCKS_FROM_IDLE) / WORD_CYCLE_CLOCKS;
static_assert(MAX_WORDS == 224, "clock image capacity");

// The scans of a recording of N words, in time order: the first instruction,
// the preamble frame, the second instruction, the setup and strobe frames of
// every word, the closing frame.
enum class ScanRole : std::uint8_t {
    FirstInstruction, PreambleFrame, SecondInstruction, SetupFrame, StrobeFrame, ClosingFrame,
};

struct ScanPlace {
    ScanRole role;
    std::int32_t word;    // whose frame it is; 0 for the instructions and the preamble
    std::int32_t first;   // first clock that shifts
    std::int32_t length;  // levels shifted; the last one on the clock that leaves Shift
};

constexpr int FIRST_WORD_SCAN = 3;  // after the two instructions and the preamble frame
constexpr int scan_count(int words) { return FIRST_WORD_SCAN + 2 * words + 1; }
constexpr int MAX_SCANS = scan_count(MAX_WORDS);

constexpr bool is_instruction(ScanRole role)
{
    return role == ScanRole::FirstInstruction || role == ScanRole::SecondInstruction;
}

constexpr ScanPlace scan_place(int scan, int words)
{
    switch (scan) {
    case 0: return {ScanRole::FirstInstruction, 0, FIRST_INSTRUCTION_AT, INSTRUCTION_LENGTH};
    case 1: return {ScanRole::PreambleFrame, 0, PREAMBLE_FRAME_AT, FRAME_LENGTH};
    case 2: return {ScanRole::SecondInstruction, 0, SECOND_INSTRUCTION_AT, INSTRUCTION_LENGTH};
    default: break;
    }
    const int word = (scan - FIRST_WORD_SCAN) / 2;
    if (word >= words) return {ScanRole::ClosingFrame, words - 1, closing_frame_at(words), FRAME_LENGTH};
    if ((scan - FIRST_WORD_SCAN) % 2 == 0) return {ScanRole::SetupFrame, word, setup_frame_at(word), FRAME_LENGTH};
    return {ScanRole::StrobeFrame, word, strobe_frame_at(word), FRAME_LENGTH};
}

constexpr int setup_scan_of(int word) { return FIRST_WORD_SCAN + 2 * word; }
