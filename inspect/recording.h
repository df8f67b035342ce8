// A recording decoded and checked: the walk it takes through the TAP
// controller, the frames it shifts, and the words they write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tap_controller.h"

// What a frame's cells hold, read through the frame layout.
struct FrameFields {
    bool bank_select_0;
    bool bank_select_1;
    bool strobe;
    std::uint32_t address;  // 24 bits
    std::uint32_t index;    // 8 bits
    std::uint64_t data;     // 48 bits
};

enum class FrameRole { Preamble, Setup, Strobe, Closing };

struct RecordedFrame {
    std::size_t scan;  // in the walk's scans
    FrameRole role;
    int word;  // the word whose frame it is
    FrameFields fields;
};

struct RecordedWord {
    int index;
    int bank;
    std::uint32_t address;  // 24 bits
    std::uint32_t high_part;
    std::uint32_t low_part;
};

struct Recording {
    TapWalk walk;
    std::vector<RecordedFrame> frames;  // in time order
    std::vector<RecordedWord> words;
};

// The fields of a 286-level frame. False with `error` when a fixed cell is
// not at its level.
bool decode_frame(const std::string& levels, FrameFields& fields, std::string& error);

// The whole recording. False with `error` ("ERROR: clock N: ..." or "ERROR:
// clocks A-B: ...") at the first thing that is not as a recording must be.
bool check_recording(const ClockImage& image, Recording& recording, std::string& error);
