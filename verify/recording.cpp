#include "recording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_decode.h"
#include "image_levels.h"
#include "scan_frame.h"
#include "stream_sequencer.h"
#include "tap_walk.h"

// A recording is good when it is byte for byte what quorin writes for the
// words it carries. The quick road reads the words where a recording of N
// words holds them and composes that recording again; only when the two
// differ does the slow road replay the clocks to say what is wrong.

namespace {

// The instruction a scan of `role` loads, as its levels.
FrameBits instruction_bits(ScanRole role) { return {instruction_levels(role)}; }

// A word's bank as its strobe frame says it: the frame drops the select of
// the word's bank, so bank 0's select still at 1 is a bank-1 word. Both
// roads read the bank by this rule alone.
int bank_of_strobe_frame(bool bank_0_select)
{
    static_assert(dropped_bank_select_at(0) == BANK_SELECT_0_AT && dropped_bank_select_at(1) != BANK_SELECT_0_AT,
                  "only a bank-0 word's strobe frame drops bank 0's select");
    return bank_0_select ? 1 : 0;
}

WordEntry entry_of(const RecordedWord& word)
{
    return {static_cast<std::uint8_t>(word.bank), word.address, word.high_part, word.low_part};
}

RecordedWord word_of(std::int32_t index, int bank, const FrameFields& setup)
{
    return {index, bank, setup.address, static_cast<std::uint32_t>(setup.data >> 32),
            static_cast<std::uint32_t>(setup.data)};
}

// True when `image` is what quorin writes for the recording's words, which
// it composes into `written` (any contents on entry). Otherwise false, with
// the first clock at which the two differ in `fault`.
bool matches_composed(const ClockImage& image, const DecodedRecording& recording, ClockImage& written,
                      Fault& fault)
{
    WordTable table;
    mark_table_empty(table);
    for (int w = 0; w < recording.word_count; ++w)
        table[static_cast<std::size_t>(w)] = entry_of(recording.words[static_cast<std::size_t>(w)]);
    written = ClockImage{};
    compose_stream(table, written);
    if (std::memcmp(image.bytes.data(), written.bytes.data(), IMAGE_BYTES) == 0) return true;
    std::int32_t clock = 0;
    while (tms_at(image, clock) == tms_at(written, clock) && tdi_at(image, clock) == tdi_at(written, clock)) ++clock;
    const bool tms = tms_at(image, clock) != tms_at(written, clock);
    const bool level = tms ? tms_at(image, clock) : tdi_at(image, clock);
    set_fault(fault, at_clock(clock), "%s is %d, but quorin writes %d here for the words this recording carries",
              tms ? "TMS" : "TDI", level ? 1 : 0, level ? 0 : 1);
    return false;
}

// The quick road: how many words a recording holds, read off the clock its
// fill begins on (TMS is 0 last on the clock before it); -1 for none.
std::int32_t word_count_at_the_fill(const ClockImage& image)
{
    std::int32_t k = IMAGE_BYTES - 1;
    while (k >= 0 && (image.bytes[k] & TMS_NIBBLE) == TMS_NIBBLE) --k;
    if (k < 0) return -1;
    std::int32_t last_low = k * CLOCKS_PER_BYTE + CLOCKS_PER_BYTE - 1;
    while (tms_at(image, last_low)) --last_low;
    const std::int32_t cycles = last_low + 1 - fill_at(0);
    if (cycles <= 0 || cycles % WORD_CYCLE_CLOCKS != 0 || cycles / WORD_CYCLE_CLOCKS > MAX_WORDS) return -1;
    return cycles / WORD_CYCLE_CLOCKS;
}

// The quick road: reads the words where a recording of N words holds them
// into `recording`, and true when composing them again (into `written`)
// gives `image`; then `recording` holds every scan too.
bool take_the_quick_road(const ClockImage& image, DecodedRecording& recording, ClockImage& written)
{
    const std::int32_t words = word_count_at_the_fill(image);
    if (words < 1) return false;
    for (std::int32_t w = 0; w < words; ++w) {
        const FrameFields setup = decode_frame(tdi_levels_at(image, setup_frame_at(w), FRAME_LENGTH));
        // Whether the rest of the strobe frame is right, composing again tells.
        const int bank = bank_of_strobe_frame(tdi_at(image, strobe_frame_at(w) + BANK_SELECT_0_AT));
        recording.words[static_cast<std::size_t>(w)] = word_of(w, bank, setup);
    }
    recording.word_count = words;
    Fault unused;
    return matches_composed(image, recording, written, unused) &&
           read_laid_out_scans(image, recording, words, all_states_reset_at(image), unused);
}

// The slow road, one check a step, in the order the faults are reported.

const char* scan_kind(bool instruction) { return instruction ? "an instruction scan" : "a data scan"; }

// A wrong instruction of up to this many levels is quoted level by level;
// a longer one only counted.
constexpr int QUOTED_LEVELS = 32;
constexpr std::size_t QUOTED_LEVELS_ROOM = QUOTED_LEVELS + 1;  // and the NUL
static_assert(QUOTED_LEVELS_ROOM == 33, "32 levels and the NUL");

// A scan's place: the clocks that shift, or from Capture to Update when none does.
FaultAt scan_clocks(const WalkScan& scan)
{
    return scan.length > 0 ? at_clocks(scan.first, scan.last) : at_clocks(scan.capture, scan.update);
}

bool instruction_matches(const WalkScan& scan, ScanRole role)
{
    return scan.length == shift_length(piece_of(role)) && scan.levels == instruction_bits(role);
}

// Each scan of the right kind and length, in time order.
bool check_scan_kinds(const TapWalk& walk, Fault& fault)
{
    const int kept = std::min<int>(walk.scan_total, WALK_SCANS_KEPT);
    for (int i = 0; i < kept; ++i) {
        const WalkScan& scan = walk.scans[static_cast<std::size_t>(i)];
        const ScanRole role = scan_place(i, MAX_WORDS).role;
        const bool instruction_expected = is_instruction(role);
        const FaultAt span = scan_clocks(scan);
        if (scan.instruction != instruction_expected) {
            set_fault(fault, span, "scan %d is %s, expected %s", i + 1, scan_kind(scan.instruction),
                      scan_kind(instruction_expected));
            return false;
        }
        if (scan.instruction && !instruction_matches(scan, role)) {
            if (scan.length == 0) {
                set_fault(fault, span, "the instruction scan shifts no level, expected %s", piece_of(role).levels);
            } else if (scan.length <= QUOTED_LEVELS) {
                char levels[QUOTED_LEVELS_ROOM];
                for (int k = 0; k < scan.length; ++k) levels[k] = frame_level(scan.levels, k) ? '1' : '0';
                levels[scan.length] = '\0';
                set_fault(fault, span, "instruction %s, expected %s", levels, piece_of(role).levels);
            } else {
                set_fault(fault, span, "the instruction scan shifts %d levels, expected %s",
                          scan.length, piece_of(role).levels);
            }
            return false;
        }
        if (!scan.instruction && scan.length != FRAME_LENGTH) {
            if (scan.length == 0)
                set_fault(fault, span, "the data scan shifts no level, expected %d", FRAME_LENGTH);
            else
                set_fault(fault, span, "the data scan shifts %d level%s, expected %d", scan.length,
                          scan.length == 1 ? "" : "s", FRAME_LENGTH);
            return false;
        }
    }
    return true;
}

bool check_scan_count(const TapWalk& walk, Fault& fault)
{
    const int total = walk.scan_total;
    const int words = (total - scan_count(0)) / SCANS_PER_WORD;
    if (words >= 1 && total == scan_count(words) && total <= MAX_SCANS) return true;
    // Every scan passed as the right kind and length, so the walk kept them
    // all, and each shifts at least one level.
    std::int32_t clock = walk.reset_clock;
    if (total > 0) clock = walk.scans[static_cast<std::size_t>(total - 1)].last;
    set_fault(fault, at_clock(clock),
              "%d scans in all, expected two instructions, the preamble frame, a setup and a "
              "strobe frame for every word and the closing frame", total);
    return false;
}

bool check_fixed_cells(const TapWalk& walk, Fault& fault)
{
    for (int i = 0; i < walk.scan_total; ++i) {
        const WalkScan& scan = walk.scans[static_cast<std::size_t>(i)];
        if (scan.instruction) continue;
        const int offset = misplaced_fixed_cell(scan.levels);
        if (offset < 0) continue;
        const int level = frame_level(scan.levels, offset) ? 1 : 0;
        set_fault(fault, scan_clocks(scan), "offset %d is %d, expected its fixed %d", offset, level, 1 - level);
        return false;
    }
    return true;
}

// Setup and strobe frames in pairs, indexes in sequence; the words they write.
bool check_word_frames(const TapWalk& walk, DecodedRecording& recording, Fault& fault)
{
    const int words = (walk.scan_total - scan_count(0)) / SCANS_PER_WORD;
    for (int w = 0; w < words; ++w) {
        const WalkScan& setup = walk.scans[static_cast<std::size_t>(setup_scan_of(w))];
        const WalkScan& strobe = walk.scans[static_cast<std::size_t>(strobe_scan_of(w))];
        const FrameFields fields = decode_frame(setup.levels);
        if (!fields.bank_select_0 || !fields.bank_select_1 || !fields.strobe) {
            set_fault(fault, scan_clocks(setup),
                      "setup frame of word %d has a bank select or the strobe at 0, expected all three at 1", w);
            return false;
        }
        if (fields.index != (static_cast<std::uint32_t>(w) & INDEX_MASK)) {
            set_fault(fault, scan_clocks(setup), "setup frame carries index %u, expected %d", fields.index, w);
            return false;
        }
        // The two offsets, in frame order, at which the strobe frame of a
        // word of its bank holds 0 where the setup frame holds 1.
        const FrameDifference dropped = frame_difference(setup.levels, strobe.levels);
        const int bank = bank_of_strobe_frame(frame_level(strobe.levels, BANK_SELECT_0_AT));
        const bool pair = dropped.count == 2 && dropped.first == dropped_bank_select_at(bank) &&
                          dropped.second == STROBE_AT;
        if (!pair) {
            set_fault(fault, scan_clocks(strobe),
                      "strobe frame of word %d differs from its setup frame at %d offsets, expected "
                      "exactly the strobe and one bank select", w, dropped.count);
            return false;
        }
        recording.words[static_cast<std::size_t>(w)] = word_of(w, bank, fields);
    }
    recording.word_count = words;
    return true;
}

// The preamble frame repeats the first word's setup frame, the closing
// frame the last word's.
bool check_repeated_frames(const TapWalk& walk, int words, Fault& fault)
{
    for (int i = 0; i < walk.scan_total; ++i) {
        const ScanPlace place = scan_place(i, words);
        if (place.role != ScanRole::PreambleFrame && place.role != ScanRole::ClosingFrame) continue;
        const WalkScan& scan = walk.scans[static_cast<std::size_t>(i)];
        if (scan.levels == walk.scans[static_cast<std::size_t>(setup_scan_of(place.word))].levels) continue;
        if (place.role == ScanRole::PreambleFrame)
            set_fault(fault, scan_clocks(scan), "the preamble frame differs from the first setup frame");
        else
            set_fault(fault, scan_clocks(scan), "the closing frame differs from the last setup frame");
        return false;
    }
    return true;
}

bool check_reset_tail(const TapWalk& walk, Fault& fault)
{
    if (walk.final_state != TapState::TestLogicReset || walk.held_from == NO_CLOCK) {
        set_fault(fault, at_clock(CLOCK_COUNT - 1), "the recording ends in %s, expected to be held in Test-Logic-Reset",
                  tap_state_name(walk.final_state));
        return false;
    }
    const WalkScan& closing = walk.scans[static_cast<std::size_t>(walk.scan_total - 1)];
    if (walk.first_reset < closing.update) {
        set_fault(fault, at_clock(walk.first_reset), "Test-Logic-Reset entered before the closing frame");
        return false;
    }
    if (walk.left_reset != NO_CLOCK) {
        set_fault(fault, at_clock(walk.left_reset),
                  "the TAP controller leaves Test-Logic-Reset, expected it held there to the last "
                  "clock");
        return false;
    }
    return true;
}

// The slow road: the walk checked step by step, the first fault named; true
// when there is none.
bool find_the_first_fault(const ClockImage& image, const TapWalk& walk, DecodedRecording& recording,
                          ClockImage& written, Fault& fault)
{
    if (walk.reset_clock == NO_CLOCK) {
        set_fault(fault, at_clock(0), "the recording never brings the TAP controller to Test-Logic-Reset");
        return false;
    }
    if (!check_scan_kinds(walk, fault) || !check_scan_count(walk, fault) || !check_fixed_cells(walk, fault) ||
        !check_word_frames(walk, recording, fault) || !check_repeated_frames(walk, recording.word_count, fault) ||
        !check_reset_tail(walk, fault))
        return false;
    // The checks above hold every scan to what the table places there, so
    // only a composer at odds with the table fails the last step.
    return matches_composed(image, recording, written, fault) &&
           read_laid_out_scans(image, recording, recording.word_count, walk.reset_clock, fault);
}

} // namespace

bool read_laid_out_scans(const ClockImage& image, DecodedRecording& recording, std::int32_t word_count,
                         std::int32_t reset_clock, Fault& fault)
{
    recording.word_count = word_count;
    recording.scan_count = scan_count(word_count);
    recording.reset_clock = reset_clock;
    recording.held_from = held_reset_at(word_count);
    for (int i = 0; i < recording.scan_count; ++i) {
        const ScanPlace place = scan_place(i, word_count);
        RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        scan = {place.role, place.word, place.first, place.length, tdi_levels_at(image, place.first, place.length)};
        const StreamPiece& piece = piece_of(place.role);
        const FrameBits carried =
            piece.kind == PieceKind::Instruction
                ? instruction_bits(place.role)
                : frame_bits(entry_of(recording.words[static_cast<std::size_t>(place.word)]),
                             static_cast<std::int16_t>(place.word), piece.frame);
        if (!(scan.levels == carried)) {
            set_fault(fault, at_clock(0), "a scan differs from what the stream's layout places there");
            return false;
        }
    }
    return true;
}

bool decode_if_exact(const ClockImage& image, DecodedRecording& recording)
{
    auto* written = static_cast<ClockImage*>(std::malloc(sizeof(ClockImage)));
    const bool exact = written != nullptr && take_the_quick_road(image, recording, *written);
    std::free(written);
    return exact;
}

bool check_recording(const ClockImage& image, DecodedRecording& recording, Fault& fault)
{
    auto* written = static_cast<ClockImage*>(std::malloc(sizeof(ClockImage)));
    auto* walk = static_cast<TapWalk*>(std::malloc(sizeof(TapWalk)));
    bool good = false;
    if (written == nullptr || walk == nullptr) {
        set_system_fault(fault, FaultKind::NoMemory, whole_file(), 0,
                         "can't allocate memory for the check of the recording");
    } else if (take_the_quick_road(image, recording, *written)) {
        good = true;
    } else {
        walk_recording(image, *walk);
        good = find_the_first_fault(image, *walk, recording, *written, fault);
    }
    std::free(walk);
    std::free(written);
    return good;
}
