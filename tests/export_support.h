// What the export tests share: recordings made in process from a stacked
// file, the exports written by the units into memory, and levels and hex
// converted by the tests' own rules (first shifted level first; hex most
// significant digit first, the first level bit 0 of the last digit).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export_options.h"
#include "clock_image.h"
#include "recording.h"

struct Sample {
    std::unique_ptr<ClockImage> image = std::make_unique<ClockImage>();
    std::unique_ptr<DecodedRecording> recording = std::make_unique<DecodedRecording>();
};

Sample sample_of(const std::string& stk, std::uint32_t bank_address);

// One word, 123456789ABC at 1FFFF with BANK_ADDR 2000: six scans.
extern const char ONE_WORD_STK[];
const Sample& one_word();
// The bundled examples: five words in both banks, and the 224 words that
// fill the image.
const Sample& blink();
const Sample& full224();

// A load as the test TAP server records it: "IR 0001" or "BOUNDARY 1110...".
// What the target must load, in order: every scan of the recording's TAP
// walk, an instruction into its IR, a frame into its boundary register.
std::vector<std::string> recording_loads(const ClockImage& image);

enum class Kind { Svf, Xsvf };
const char* kind_name(Kind kind);

ExportOptions options_for(const std::string& chain_text, bool check, std::uint32_t tck_hz = 0);

// The export of `sample`, the SVF naming prog.s0 as its source.
std::string exported(Kind kind, const ExportOptions& options, const Sample& sample);

std::string vcd_of(const ClockImage& image);

// "0D4" + 69 zeros, for long hex values.
std::string hex_with_zeros(const std::string& top, std::size_t zeros);
// `levels` ('0'/'1', first shifted first) as hex of (length + 3) / 4 digits.
std::string hex_of_levels(const std::string& levels);
// `hex` as `length` levels, first shifted first.
std::string levels_of_hex(const std::string& hex, std::size_t length);
// Hex digits as bytes, two digits a byte: "12 00" gives 0x12 0x00 (spaces skipped).
std::string bytes_of_hex(const std::string& hex);
