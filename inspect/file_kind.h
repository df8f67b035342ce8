// What a file given for the wrong job looks like: a recording named as a
// stacked file, or a stacked file as a recording. Told from the first line
// alone, and asked only of a file that is refused as what it was given for,
// so that a good recording or a stacked file quorin records is never
// misjudged: a record begins with 'S', which is no hex digit, and a stacked
// file whose first line looks like a record is judged so only when quorin
// finds no words in it.
#pragma once

#include <cstddef>

#include "text_shapes.h"  // looks_like_srecord

// The length of the first line of `bytes`, without its line end (LF or CR
// LF) and the whitespace before it.
std::size_t first_line_length(const char* bytes, std::size_t size);

// A stacked file's header (stacked_reader.h, reads_as_header), after a
// UTF-8 byte-order mark if there is one.
bool looks_like_stacked_header(const char* line, std::size_t length);

// quorin reads ROOT_NAME.stk: a ROOT_NAME given with its suffix makes it look
// for NAME.stk.stk. The length of `name` without its last ".stk" when it
// ends in ".stk" (in any case) and then ".stk"; 0 otherwise.
std::size_t doubled_suffix_root(const char* name);
