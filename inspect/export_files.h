// Where the exports go and how they get there. A name is followed through
// its links to the file it names; a device, FIFO or socket, and standard
// output, are written in place; a file is replaced whole: its new text goes
// to a temporary file in the same folder (unnamed where the system allows
// it, else a short hidden name), keeps the old file's permission bits (and
// owner and group when run as root), and is renamed onto the name only when
// every export of the run has been written. Interrupted by SIGINT, SIGTERM,
// SIGHUP or SIGPIPE, the run removes its temporary files and ends by that
// signal.
#pragma once

#include <cstddef>

#include "file_io.h"

enum class TargetKind { StandardOutput, InPlace, Replace };

enum class ExportFault {
    None,
    DanglingLink,      // a symbolic link to nothing
    LinkLoop,          // links that never end in a file
    Directory,
    NoReader,          // a FIFO that nobody reads
    PermissionDenied,  // the file, or its folder, that the user may not write
    CantWrite,
};

constexpr int MAX_EXPORTS = 3;

struct ExportTarget {
    const char* name = nullptr;  // as given
    TargetKind kind = TargetKind::Replace;
    ExportFault fault = ExportFault::None;
    FileId file{};        // the file there now, if any
    FileId folder{};      // Replace: the folder the file is (or will be) in
    char* path = nullptr; // Replace: the name links lead to (malloc'd)
    const char* last = nullptr;  // Replace: its last component, within `path`
    bool is_socket = false;
};

// Where `name` leads, found without writing anything. "-" is standard
// output, and so is a name of the file or pipe standard output goes to (but
// not a terminal or another device). A fault is set for a dangling link, a
// loop of links or a directory; other faults show when writing.
void resolve_target(const char* name, ExportTarget& target);
void release_target(ExportTarget& target);

// True when both name one file, whether or not it exists yet: the same
// folder and last component once links are followed, or the same file.
bool same_target(const ExportTarget& a, const ExportTarget& b);

// True when the export would land on the input `name`.
bool target_is_input(const ExportTarget& target, const char* name);

struct ExportText {
    const char* bytes;
    std::size_t size;
};

// Writes texts[i] to targets[i] for `count` targets, all or nothing: every
// temporary file is written and every device opened before anything is
// replaced, and a fault leaves every replaced file as it was (a device
// already written keeps what it got). On a fault `failed` is the index of
// the export that failed.
ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed);

// Test seam: temporary files always get a hidden name, so that a test can
// see that an interrupted run removes them (with an unnamed one there is
// nothing left to see).
void use_named_temporaries();
