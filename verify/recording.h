// A recording decoded and checked: the words it writes and every scan it
// shifts, found where the stream layout places them.
#pragma once

#include <array>
#include <cstdint>

#include "clock_image.h"
#include "frame_bits.h"
#include "fault.h"
#include "stream_layout.h"

struct RecordedWord {
    std::int32_t index;
    std::int32_t bank;        // 0 or 1: which bank select its strobe frame drops
    std::uint32_t address;    // the 24 bits a frame carries
    std::uint32_t high_part;  // word bits 47..32
    std::uint32_t low_part;   // word bits 31..0
};

struct RecordedScan {
    ScanRole role;
    std::int32_t word;    // whose frame it is (scan_place's word)
    std::int32_t first;   // first clock that shifts
    std::int32_t length;  // levels shifted: INSTRUCTION_LENGTH or FRAME_LENGTH
    FrameBits levels;     // bit k: the k-th level shifted
};

struct DecodedRecording {
    std::int32_t word_count;
    std::array<RecordedWord, MAX_WORDS> words;
    std::int32_t scan_count;  // scan_count(word_count)
    std::array<RecordedScan, MAX_SCANS> scans;
    std::int32_t reset_clock;  // from this clock every start state is in Test-Logic-Reset
    std::int32_t held_from;    // Test-Logic-Reset from this clock to the last
};

// True when the image is exactly the recording quorin writes for the words
// it carries; `recording` then holds them and every scan. Otherwise false,
// with the first fault in `fault`, at its clock or its span of clocks, or
// of kind NoMemory ("can't allocate memory for the check of the recording")
// when the check's room cannot be had.
bool check_recording(const ClockImage& image, DecodedRecording& recording, Fault& fault);

// Every scan of the recording of `word_count` words (its words already in
// `recording`), its levels read from the image where the stream's table
// places them, so that what is exported is what was proven; with the
// recording's reset clocks. True when each holds what the table says its
// piece carries: an instruction's pattern, the frame of the word the piece
// names. Otherwise false, with "a scan differs from what the stream's
// layout places there" at clock 0 in `fault`: the check takes this step
// last, on an image it has found to be what quorin writes, which only a
// composer at odds with the table fails.
bool read_laid_out_scans(const ClockImage& image, DecodedRecording& recording, std::int32_t word_count,
                         std::int32_t reset_clock, Fault& fault);

// The quick road of the check alone, a seam for the tests: true when the
// image is exactly what quorin writes for the words found where a recording
// of N words holds them, with `recording` filled as check_recording fills it.
// check_recording takes it first and replays the clocks only when it fails,
// so a fault here would cost time and no verdict.
bool decode_if_exact(const ClockImage& image, DecodedRecording& recording);
