// A stacked file checked before its recording is made: read exactly as quorin
// reads it, with every reading that differs from what the text plainly says
// (stacked_notes.h), two words that land on one address, an address wider
// than a frame carries, and whatever makes quorin refuse the file, each at
// its line, in line order; whether quorin takes the file is said last, and
// always, however many findings come before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fault.h"
#include "stacked_notes.h"
#include "word_table.h"

struct StackedCheck {
    StackedNotes findings;  // line 0: the file as a whole
    StackedNotes reader_notes;  // what the reader noted, from which the findings are made
    WordTable table;        // the words as quorin reads them
    int words;
    bool read;              // the reader took the whole file; else `fault` is where it stopped, and why
    Fault fault;            // the reader's, or why a stream was not read (check_stacked_stream)
};

// True when nothing was found: quorin takes the file and reads every word
// as its text says.
bool check_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, StackedCheck& check);

// The same for a stream, read as quorin reads its file, a buffer at a time:
// the check's memory is the same whatever the file's size. True when the
// stream was read to its end, with the findings made as check_stacked_bytes
// makes them: none at all says the file is clean. False, with no findings
// made, when it was not: `fault` is of kind TooLarge for a file of more
// than `limit` bytes, CantRead (with the system's reason) for one that
// fails to read.
bool check_stacked_stream(std::FILE* input, std::uint64_t limit, std::uint32_t bank_address, StackedCheck& check);
