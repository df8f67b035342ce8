// "-" as a file name: standard input for the recording or a stacked file,
// standard output for an export. The command line counts it, and the file
// handling reads or writes the stream it names instead of opening a file.
#pragma once

#include <cstring>

inline bool is_standard_stream(const char* name) { return std::strcmp(name, "-") == 0; }
