// A stacked file opened as a stream only when it is a regular file, which
// always ends; anything else is read within a bound (bounded_read.h). Only a
// name that leads to a regular file is opened: opening a FIFO's reading end,
// even to look, would let a writer that waits for one write into a pipe
// about to close.
#pragma once

#include <cstdio>

// The regular file `name` as a stream ("-": standard input, in binary mode
// on Windows, when it is one); nullptr for anything else or a name that does
// not open.
std::FILE* open_regular_file(const char* name);

// True when `name` leads to a regular file; else false with errno as the
// system's look left it (ENOENT for no file).
bool is_regular_file(const char* name);
