// Helpers shared by the tests: expected frames worked out from the frame
// layout independently of the composer, and the real binary; the host side
// (streams, directories, processes) is in host_support.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "clock_image.h"
#include "host_support.h"
#include "srecord_reader.h"
#include "tap_states.h"
#include "word_table.h"

// Two words, one in each bank with BANK_ADDR 20000.
inline const std::string TWO_WORDS = "200000000001FFFF0000000C\r\n123456789ABC\r\n0FED CBA98765\r\n";

// The words of a stacked file held in memory.
WordTable read_words(std::string bytes, std::uint32_t bank_address);

WordTable table_of(const std::vector<WordEntry>& words);

// Pseudo-random words with both banks, for tables of any size.
std::vector<WordEntry> sample_words(int count);

// The bytes every recording of 1 to 224 words holds at these places,
// worked out by hand from the stream's pieces: the reset, Run-Test/Idle and
// the first instruction scan (bytes 0-5), the preamble frame's end, the
// second instruction scan and the first word cycle's start (74-80), the turn
// between word 0's two data scans (150-153), and the end of its strobe
// frame (222-226). Checks them, naming each byte that differs.
void expect_opening_bytes(const ClockImage& image);

// The 286 levels of a frame as '0'/'1', offset 0 first, stated cell by cell.
std::string expected_frame(const WordEntry& entry, int index, bool strobe);

// The TDI levels of `count` clocks from `first`, as '0'/'1'.
std::string tdi_levels(const ClockImage& image, std::int32_t first, std::int32_t count);

// Runs the quorin binary in `dir` with `args`.
RunResult run_quorin_binary(const std::string& dir, const std::vector<std::string>& args);
