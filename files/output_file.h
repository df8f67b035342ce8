// quorin's output. Opened so that it can never destroy the input: the file
// is opened or created without being emptied, compared with the open input
// as a file (device and inode; volume and file index on Windows), and
// emptied only when it is another file. A device or FIFO is written in
// place, as fopen would, and never truncated.
//
// Written so that a file is, at every moment, whole: its old contents,
// empty, or the whole recording, whatever runs at the same time and however
// a run ends. The recording replaces the file as the one-file caller of the
// engine (replacement.h): by a rename, on Windows by a move. Where that
// could not keep what the file is, the file is written in place, in one go
// from the text in memory, with the signals that end a run held back until
// it is whole or emptied again.
#pragma once

#include <cstddef>
#include <cstdio>

enum class OutputOpen { Opened, CantOpen, IsTheInput };

struct OutputFile {
    const char* name = nullptr;
    int fd = -1;
    bool regular = false;  // a file on disk, emptied; else a device or FIFO
};

// `input` may be nullptr (an input that did not open as a file): then only
// the opening is done. On Opened, `output` holds a file that is empty, or a
// device or FIFO.
OutputOpen open_output(const char* name, std::FILE* input, OutputFile& output);

enum class OutputWrite {
    Written,  // on the disk, the folder's name for it included
    Failed,
    Taken,    // another process removed the temporary file before it was put in place
};

// `size` bytes of `text` as the output's whole contents; the output is
// closed. Failed or Taken when they could not all be put there: a file is
// then left empty, and a device or FIFO keeps what it was given.
OutputWrite write_output(OutputFile& output, const char* text, std::size_t size);
