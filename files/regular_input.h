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

// True when `name` leads to a regular file.
bool is_regular_file(const char* name);

// True when `name` leads to nothing: no file, folder or other thing there,
// nor a link to one (a dangling link leads to nothing).
bool is_missing(const char* name);
