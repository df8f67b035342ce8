// Reads a stacked file, block by block, into the word table. A premature end,
// a malformed data line, a read error or a 257th word ends the run with its
// message.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "char_source.h"
#include "word_table.h"

constexpr int LINE_CAPACITY = 255;  // characters of a line, its line feed included

struct Line {
    std::array<char, LINE_CAPACITY + 1> text;  // NUL after the last character
    int length;
};

struct BlockHeader {
    std::uint8_t width_code;                // bits per number; W = width_code / 4 characters
    std::array<std::uint8_t, 3> tag_bytes;  // read, never used
    std::uint32_t start_address;
    std::uint32_t byte_count;               // six bytes a word
};

// The whole file into `table`, which is empty on entry. `name` is the file's
// name for the read-error message.
void read_stacked_file(std::FILE* input, const char* name, std::uint32_t bank_address,
                       WordTable& table);

// The same for a stacked file already in memory.
void read_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, WordTable& table);

// The next line: up to and including a line feed, at most LINE_CAPACITY
// characters. False when the input holds no further character.
bool read_line(CharSource& input, Line& line);

// 0, or -1 when there is no further line.
int read_block_header(CharSource& input, BlockHeader& header);

// The block's data lines into the table from entry `next_word_index` on.
// 0, or -1 at a line without two tokens, which stores nothing.
int read_block_words(CharSource& input, const BlockHeader& header,
                     std::uint32_t bank_address, WordTable& table, int& next_word_index);

// The two tokens of a data line: up to 4 characters for bits 47..32, then up
// to 8 for bits 31..0. False when the line has fewer than two tokens.
bool scan_data_line(const Line& line, std::uint32_t& high_part, std::uint32_t& low_part);
