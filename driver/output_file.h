// quorin's output, opened so that it can never destroy the input: the file is
// opened or created without being emptied, compared with the open input as a
// file (device and inode; volume and file index on Windows), and emptied only
// when it is another file. A device or FIFO is written in place, as fopen
// would, and never truncated.
#pragma once

#include <cstdio>

enum class OutputOpen { Opened, CantOpen, IsTheInput };

// `input` may be nullptr (an input that did not open as a file): then only
// the opening is done. On Opened, `output` is the stream, positioned at the
// start of an empty file.
OutputOpen open_output(const char* name, std::FILE* input, std::FILE*& output);
