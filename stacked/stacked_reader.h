// Reads a stacked file, block by block, into the word table. A premature end,
// a malformed data line, a read error or a 257th word stops it with a fault
// at its line, in quorin's words; everything else reads by the format's lenient rules, which can
// also be noted as they apply (stacked_notes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fault.h"
#include "word_table.h"

struct StackedNotes;

// The whole file into `table`, which is empty on entry. False at a fault,
// with its line and quorin's words for it in `error` ("Premature EOF in input
// file"); a read error is of kind CantRead, with the system's reason and no
// name, which quorin adds. The words stored before it stay.
bool read_stacked_file(std::FILE* input, std::uint32_t bank_address, WordTable& table, Fault& error);

// The same for a stacked file already in memory. With `notes`, every reading
// that differs from what the text plainly says is noted there as well; the
// words and the verdict are the same with or without.
bool read_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, WordTable& table,
                        Fault& error, StackedNotes* notes = nullptr);

// The same with notes from a stream, read a buffer at a time as quorin reads
// it, in memory of a fixed size however long it is, and at most `limit`
// bytes far. A read error anywhere (past a byte 0x1A too) is a fault of kind
// CantRead, as for read_stacked_file, and a stream that holds more than
// `limit` bytes one of kind TooLarge: then words and notes are those of the
// bytes read, not the file's, and no verdict is given.
bool read_stacked_stream(std::FILE* input, std::uint64_t limit, std::uint32_t bank_address, WordTable& table,
                         Fault& error, StackedNotes& notes);

// True when [begin, end) would read as a block header if a line began with
// it: hex digits only, a width code W of 1 or more, and room for the start
// address and byte count of W digits each. Told apart from a line of text,
// a header misread for what comes before it can be named.
bool reads_as_header(const char* begin, const char* end);

// Test seam: a header line's fields, as the reader reads the first line of
// `bytes` where a block header is expected.
struct BlockHeader {
    std::uint8_t width_code;                // bits per number; W = width_code / 4 characters
    std::array<std::uint8_t, 3> tag_bytes;  // read, never used
    std::uint32_t start_address;
    std::uint32_t byte_count;               // six bytes a word
};
BlockHeader read_header_line(const char* bytes, std::size_t size);
