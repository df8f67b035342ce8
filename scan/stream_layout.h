// The recording written down once: the pieces of the stream in time order,
// each TMS walk with the state it reaches and each shift with the scan it
// is. The sequencer puts these tables; every clock count, the place of every
// scan and the capacity of the image follow from them, and the inspector
// finds the scans where they say. The build checks each walk against the
// TAP state diagram.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clock_image.h"
#include "frame_layout.h"
#include "tap_states.h"

// TMS walks between the stable states and the two instructions, one
// character a clock, earliest first.
constexpr char TMS_ANY_TO_RESET[] = "11111111";
constexpr char TMS_RESET_TO_IDLE[] = "0";
constexpr char TMS_IDLE_TO_SHIFT_IR[] = "1100";
constexpr char TMS_IDLE_TO_SHIFT_DR[] = "100";
constexpr char TMS_EXIT_TO_IDLE[] = "110";
constexpr char TDI_FIRST_INSTRUCTION[] = "0001";  // first shifted level first
constexpr char TDI_SECOND_INSTRUCTION[] = "0011";

template <std::size_t N>
constexpr std::int32_t pattern_clocks(const char (&)[N])
{
    return static_cast<std::int32_t>(N - 1);
}

constexpr std::int32_t pattern_length(const char* pattern)
{
    return static_cast<std::int32_t>(std::string_view(pattern).size());
}

constexpr std::int32_t INSTRUCTION_LENGTH = pattern_clocks(TDI_FIRST_INSTRUCTION);
static_assert(pattern_clocks(TDI_SECOND_INSTRUCTION) == INSTRUCTION_LENGTH, "instructions of one length");

// The scans of a recording of N words, in time order: the first instruction,
// the preamble frame, the second instruction, the setup and strobe frames of
// every word, the closing frame.
enum class ScanRole : std::uint8_t {
    FirstInstruction, PreambleFrame, SecondInstruction, SetupFrame, StrobeFrame, ClosingFrame,
};

enum class PieceKind : std::uint8_t {
    Tms,          // a TMS walk: `levels` its pattern, `state` the state its last clock enters
    Instruction,  // a shift in Shift-IR: `levels` the TDI pattern
    Frame,        // a shift in Shift-DR of one 286-level frame of `frame` kind
};

struct StreamPiece {
    PieceKind kind;
    const char* levels;
    TapState state;  // a walk's end; the state a shift shifts in
    ScanRole role;   // shifts only
    FrameKind frame; // frames only
};

constexpr StreamPiece tms_walk(const char* tms, TapState enters)
{
    return {PieceKind::Tms, tms, enters, ScanRole::FirstInstruction, FrameKind::Setup};
}
constexpr StreamPiece instruction_shift(ScanRole role, const char* tdi)
{
    return {PieceKind::Instruction, tdi, TapState::ShiftIR, role, FrameKind::Setup};
}
constexpr StreamPiece frame_shift(ScanRole role, FrameKind kind)
{
    return {PieceKind::Frame, nullptr, TapState::ShiftDR, role, kind};
}

// Each part of the stream below belongs to one word, and a frame piece
// carries that word's frame: the preamble belongs to the first word, so its
// frame repeats the first setup frame; a cycle to its own word; the
// postamble to the last word, so the closing frame repeats the last setup
// frame.

// A shift hands its last clock to the walk that follows, which leaves Shift
// on it: that clock both shifts the last level and exits.
constexpr std::array<StreamPiece, 11> PREAMBLE_PIECES = {{
    tms_walk(TMS_ANY_TO_RESET, TapState::TestLogicReset),     // Test-Logic-Reset from any state, held
    tms_walk(TMS_RESET_TO_IDLE, TapState::RunTestIdle),       // Run-Test/Idle
    tms_walk(TMS_IDLE_TO_SHIFT_IR, TapState::ShiftIR),        // Select-DR, Select-IR, Capture-IR, Shift-IR
    instruction_shift(ScanRole::FirstInstruction, TDI_FIRST_INSTRUCTION),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-IR, Update-IR, Run-Test/Idle
    tms_walk(TMS_IDLE_TO_SHIFT_DR, TapState::ShiftDR),        // Select-DR, Capture-DR, Shift-DR
    frame_shift(ScanRole::PreambleFrame, FrameKind::Setup),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-DR, Update-DR, Run-Test/Idle
    tms_walk(TMS_IDLE_TO_SHIFT_IR, TapState::ShiftIR),        // Select-DR, Select-IR, Capture-IR, Shift-IR
    instruction_shift(ScanRole::SecondInstruction, TDI_SECOND_INSTRUCTION),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-IR, Update-IR, Run-Test/Idle
}};

constexpr std::array<StreamPiece, 6> WORD_CYCLE_PIECES = {{
    tms_walk(TMS_IDLE_TO_SHIFT_DR, TapState::ShiftDR),        // Select-DR, Capture-DR, Shift-DR
    frame_shift(ScanRole::SetupFrame, FrameKind::Setup),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-DR, Update-DR, Run-Test/Idle
    tms_walk(TMS_IDLE_TO_SHIFT_DR, TapState::ShiftDR),        // Select-DR, Capture-DR, Shift-DR
    frame_shift(ScanRole::StrobeFrame, FrameKind::Strobe),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-DR, Update-DR, Run-Test/Idle
}};

// The closing frame, the last word's setup frame once more. The fill that
// follows it, TMS 1 to the end of the image (Select-DR, Select-IR,
// Test-Logic-Reset, held), is no piece: it has no length of its own.
constexpr std::array<StreamPiece, 3> POSTAMBLE_PIECES = {{
    tms_walk(TMS_IDLE_TO_SHIFT_DR, TapState::ShiftDR),        // Select-DR, Capture-DR, Shift-DR
    frame_shift(ScanRole::ClosingFrame, FrameKind::Setup),
    tms_walk(TMS_EXIT_TO_IDLE, TapState::RunTestIdle),        // Exit1-DR, Update-DR, Run-Test/Idle
}};

constexpr std::int32_t shift_length(const StreamPiece& piece)
{
    return piece.kind == PieceKind::Frame ? FRAME_LENGTH : pattern_length(piece.levels);
}

// What the tables below are made of, for this header alone.
namespace stream_detail {

// The clocks a piece advances the position by: a shift one less than it
// shifts, since its last clock is the next walk's first.
constexpr std::int32_t advance_of(const StreamPiece& piece)
{
    return piece.kind == PieceKind::Tms ? pattern_length(piece.levels) : shift_length(piece) - 1;
}

template <std::size_t N>
constexpr std::int32_t pieces_advance(const std::array<StreamPiece, N>& pieces)
{
    std::int32_t clocks = 0;
    for (const StreamPiece& piece : pieces) clocks += advance_of(piece);
    return clocks;
}

template <std::size_t N>
constexpr int scans_in(const std::array<StreamPiece, N>& pieces)
{
    int scans = 0;
    for (const StreamPiece& piece : pieces) scans += piece.kind != PieceKind::Tms;
    return scans;
}

// Where the shifts of `pieces` begin, counted from its first clock, and
// what they shift.
struct PieceScan {
    const StreamPiece* piece;
    std::int32_t at;
};

template <int SCANS, std::size_t N>
constexpr std::array<PieceScan, SCANS> scans_of(const std::array<StreamPiece, N>& pieces)
{
    std::array<PieceScan, SCANS> scans{};
    std::int32_t clock = 0;
    int n = 0;
    for (const StreamPiece& piece : pieces) {
        if (piece.kind != PieceKind::Tms) scans[static_cast<std::size_t>(n++)] = {&piece, clock};
        clock += advance_of(piece);
    }
    return scans;
}

} // namespace stream_detail

constexpr int FIRST_WORD_SCAN = stream_detail::scans_in(PREAMBLE_PIECES);
constexpr int SCANS_PER_WORD = stream_detail::scans_in(WORD_CYCLE_PIECES);
constexpr int CLOSING_SCANS = stream_detail::scans_in(POSTAMBLE_PIECES);
static_assert(CLOSING_SCANS == 1, "the postamble shifts one scan, the closing frame, as scan_place assumes");

namespace stream_detail {
constexpr std::array<PieceScan, FIRST_WORD_SCAN> PREAMBLE_SCANS = scans_of<FIRST_WORD_SCAN>(PREAMBLE_PIECES);
constexpr std::array<PieceScan, SCANS_PER_WORD> WORD_CYCLE_SCANS = scans_of<SCANS_PER_WORD>(WORD_CYCLE_PIECES);
constexpr std::array<PieceScan, CLOSING_SCANS> POSTAMBLE_SCANS = scans_of<CLOSING_SCANS>(POSTAMBLE_PIECES);
} // namespace stream_detail

constexpr std::int32_t PREAMBLE_CLOCKS = stream_detail::pieces_advance(PREAMBLE_PIECES);
constexpr std::int32_t WORD_CYCLE_CLOCKS = stream_detail::pieces_advance(WORD_CYCLE_PIECES);
constexpr std::int32_t POSTAMBLE_CLOCKS = stream_detail::pieces_advance(POSTAMBLE_PIECES);  // before the fill

constexpr int scan_count(int words) { return FIRST_WORD_SCAN + SCANS_PER_WORD * words + CLOSING_SCANS; }

constexpr std::int32_t word_cycle_at(std::int32_t word) { return PREAMBLE_CLOCKS + WORD_CYCLE_CLOCKS * word; }
constexpr std::int32_t fill_at(std::int32_t words) { return word_cycle_at(words) + POSTAMBLE_CLOCKS; }

struct ScanPlace {
    ScanRole role;
    std::int32_t word;    // whose part of the stream it is, and so whose frame: 0 for the preamble's scans
    std::int32_t first;   // first clock that shifts
    std::int32_t length;  // levels shifted; the last one on the clock that leaves Shift
};

namespace stream_detail {
// A scan of the part of the stream that begins on clock `from` and belongs
// to word `word`.
constexpr ScanPlace place_of(const PieceScan& scan, std::int32_t word, std::int32_t from)
{
    return {scan.piece->role, word, from + scan.at, shift_length(*scan.piece)};
}
} // namespace stream_detail

// Scan `scan` of a recording of `words` words (1 or more). Every scan after
// the words is placed as the closing frame, the last, so that a walk that
// finds too many can still ask what it expected of each.
constexpr ScanPlace scan_place(int scan, int words)
{
    using namespace stream_detail;
    if (scan < FIRST_WORD_SCAN) return place_of(PREAMBLE_SCANS[static_cast<std::size_t>(scan)], 0, 0);
    const int of_the_words = scan - FIRST_WORD_SCAN;  // scans since the first word's first
    const int word = of_the_words / SCANS_PER_WORD;
    if (word < words) {
        const int n = of_the_words % SCANS_PER_WORD;
        return place_of(WORD_CYCLE_SCANS[static_cast<std::size_t>(n)], word, word_cycle_at(word));
    }
    return place_of(POSTAMBLE_SCANS[0], words - 1, word_cycle_at(words));
}

namespace stream_detail {
template <std::size_t N>
constexpr int scan_with_role(const std::array<PieceScan, N>& scans, ScanRole role)
{
    for (std::size_t n = 0; n < N; ++n)
        if (scans[n].piece->role == role) return static_cast<int>(n);
    return -1;
}

constexpr int SETUP_IN_CYCLE = scan_with_role(WORD_CYCLE_SCANS, ScanRole::SetupFrame);
constexpr int STROBE_IN_CYCLE = scan_with_role(WORD_CYCLE_SCANS, ScanRole::StrobeFrame);
constexpr std::int32_t SETUP_FRAME_IN_CYCLE_AT = WORD_CYCLE_SCANS[SETUP_IN_CYCLE].at;
constexpr std::int32_t STROBE_FRAME_IN_CYCLE_AT = WORD_CYCLE_SCANS[STROBE_IN_CYCLE].at;
} // namespace stream_detail

constexpr int setup_scan_of(int word)
{
    return FIRST_WORD_SCAN + SCANS_PER_WORD * word + stream_detail::SETUP_IN_CYCLE;
}
constexpr int strobe_scan_of(int word)
{
    return FIRST_WORD_SCAN + SCANS_PER_WORD * word + stream_detail::STROBE_IN_CYCLE;
}
constexpr std::int32_t setup_frame_at(std::int32_t word)
{
    return word_cycle_at(word) + stream_detail::SETUP_FRAME_IN_CYCLE_AT;
}
constexpr std::int32_t strobe_frame_at(std::int32_t word)
{
    return word_cycle_at(word) + stream_detail::STROBE_FRAME_IN_CYCLE_AT;
}
constexpr std::int32_t PREAMBLE_FRAME_AT =
    stream_detail::PREAMBLE_SCANS[stream_detail::scan_with_role(stream_detail::PREAMBLE_SCANS, ScanRole::PreambleFrame)]
        .at;
constexpr std::int32_t closing_frame_at(std::int32_t words) { return scan_place(scan_count(words) - 1, words).first; }

// What the scan of each role shifts.
constexpr int SCAN_ROLES = 6;

namespace stream_detail {
constexpr std::array<StreamPiece, SCAN_ROLES> pieces_by_role()
{
    std::array<StreamPiece, SCAN_ROLES> pieces{};
    for (const PieceScan& scan : PREAMBLE_SCANS) pieces[static_cast<std::size_t>(scan.piece->role)] = *scan.piece;
    for (const PieceScan& scan : WORD_CYCLE_SCANS) pieces[static_cast<std::size_t>(scan.piece->role)] = *scan.piece;
    for (const PieceScan& scan : POSTAMBLE_SCANS) pieces[static_cast<std::size_t>(scan.piece->role)] = *scan.piece;
    return pieces;
}
constexpr std::array<StreamPiece, SCAN_ROLES> PIECE_OF_ROLE = pieces_by_role();
} // namespace stream_detail

constexpr const StreamPiece& piece_of(ScanRole role)
{
    return stream_detail::PIECE_OF_ROLE[static_cast<std::size_t>(role)];
}
constexpr bool is_instruction(ScanRole role) { return piece_of(role).kind == PieceKind::Instruction; }

// The levels an instruction scan of `role` shifts, bit k the k-th, read as
// the pattern writer puts them.
constexpr std::uint64_t instruction_levels(ScanRole role)
{
    std::uint64_t levels = 0;
    std::uint64_t level = 1;  // the bit of the level at `c`
    for (const char* c = piece_of(role).levels; *c != '\0'; ++c, level <<= 1)
        if (sets_level(*c)) levels |= level;
    return levels;
}
static_assert(instruction_levels(ScanRole::FirstInstruction) == 0x8 &&
                  instruction_levels(ScanRole::SecondInstruction) == 0xC,
              "instructions, first level lowest");

// The fill after the postamble, and the clock of it that enters
// Test-Logic-Reset, from which TMS holds it there to the end.
constexpr std::int32_t RESET_CLOCKS_FROM_IDLE = clocks_to_reset(TapState::RunTestIdle);
constexpr std::int32_t held_reset_at(std::int32_t words) { return fill_at(words) + RESET_CLOCKS_FROM_IDLE - 1; }

// The most words whose pieces fit before the image's end, leaving the fill
// room to reach Test-Logic-Reset.
constexpr int MAX_WORDS =
    (CLOCK_COUNT - PREAMBLE_CLOCKS - POSTAMBLE_CLOCKS - RESET_CLOCKS_FROM_IDLE) / WORD_CYCLE_CLOCKS;
constexpr int MAX_SCANS = scan_count(MAX_WORDS);

// Whether a table of `words` words makes a recording: none is nothing to
// program, and more than MAX_WORDS do not fit the image. quorin refuses
// both, and the check of a stacked file says so before quorin is run.
enum class WordCount { Fits, None, TooMany };
constexpr WordCount word_count_verdict(int words)
{
    return words < 1 ? WordCount::None : words > MAX_WORDS ? WordCount::TooMany : WordCount::Fits;
}
static_assert(word_count_verdict(0) == WordCount::None && word_count_verdict(1) == WordCount::Fits &&
                  word_count_verdict(MAX_WORDS) == WordCount::Fits &&
                  word_count_verdict(MAX_WORDS + 1) == WordCount::TooMany,
              "one word to MAX_WORDS make a recording");

static_assert(scan_place(0, 1).first == 13 && PREAMBLE_FRAME_AT == 22 && scan_place(2, 1).first == 314 &&
                  PREAMBLE_CLOCKS == 320 && WORD_CYCLE_CLOCKS == 582 && POSTAMBLE_CLOCKS == 291 &&
                  setup_frame_at(0) == 323 && strobe_frame_at(0) == 614 && closing_frame_at(1) == 905 &&
                  RESET_CLOCKS_FROM_IDLE == 3 && MAX_WORDS == 224,
              "the clock counts of the recording");
static_assert(scan_place(MAX_SCANS + 1, MAX_WORDS).role == ScanRole::ClosingFrame &&
                  scan_place(MAX_SCANS + 1, MAX_WORDS).first == closing_frame_at(MAX_WORDS),
              "a scan past the last is placed as the closing frame");
static_assert(scan_place(scan_count(1) - 1, 1).word == 0 && scan_place(scan_count(3) - 1, 3).word == 2 &&
                  scan_place(1, 3).role == ScanRole::PreambleFrame && scan_place(1, 3).word == 0 &&
                  scan_place(MAX_SCANS - 1, MAX_WORDS).word == MAX_WORDS - 1,
              "the preamble frame repeats the first word's frame, the closing frame the last word's");
