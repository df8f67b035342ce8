// Helpers shared by the tests: memory streams, expected frames worked out
// from the frame layout independently of the composer, and the real binary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "clock_image.h"
#include "srecord_reader.h"
#include "tap_states.h"
#include "word_table.h"

// A read stream over `bytes`; the string must outlive the stream.
std::FILE* memory_stream(std::string& bytes);

// The words of a stacked file held in memory.
WordTable read_words(std::string bytes, std::uint32_t bank_address);

WordTable table_of(const std::vector<WordEntry>& words);

// Pseudo-random words with both banks, for tables of any size.
std::vector<WordEntry> sample_words(int count);

// The 286 levels of a frame as '0'/'1', offset 0 first, stated cell by cell.
std::string expected_frame(const WordEntry& entry, int index, bool strobe);

// The TDI levels of `count` clocks from `first`, as '0'/'1'.
std::string tdi_levels(const ClockImage& image, std::int32_t first, std::int32_t count);


// A temporary directory, removed with everything in it at the end of scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH unless it has a slash) in `dir`.
RunResult run_program(const std::string& dir, const std::vector<std::string>& argv);

// Runs the quorin binary in `dir` with `args`.
RunResult run_quorin_binary(const std::string& dir, const std::vector<std::string>& args);

bool on_path(const std::string& program);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
