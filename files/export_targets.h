// Where an export's name leads, found without writing anything: standard
// output, a device, FIFO or socket to write in place, or a file to replace,
// followed through its links to the name the file has (or will have) so
// that the links stay; and whether two exports, or an export and an input,
// are one file however they are spelled.
#pragma once

#include "file_identity.h"

enum class TargetKind { StandardOutput, InPlace, Replace };

enum class ExportFault {
    None,
    DanglingLink,      // a symbolic link to nothing
    LinkLoop,          // links that never end in a file
    Directory,
    NoReader,          // a FIFO that nobody reads
    PermissionDenied,  // the file, or the folder of a new one, that the user may not write
    DeviceName,        // on Windows, a port's or the console's name (COM1, aux.svf): never opened
    TemporaryTaken,    // another process removed or replaced the run's temporary file before it was put in place
    CopyOnWrite,       // to be written in place, on a file system where an overwrite may need new blocks
    CantWrite,
};

struct ExportTarget {
    const char* name = nullptr;  // as given
    TargetKind kind = TargetKind::Replace;
    ExportFault fault = ExportFault::None;
    int error = 0;        // with a fault, the system's reason where there is one (an errno value)
    FileId file{};        // the file there now, if any; for standard output, the regular file it writes
    FileId folder{};      // Replace: the folder the file is (or will be) in, when it exists
    char* path = nullptr; // Replace: the name links lead to (malloc'd)
    const char* last = nullptr;  // Replace: its last component, within `path`; the folder is what precedes it
    bool is_socket = false;
};

// Where `name` leads. "-" is standard output, and so is a name of the file
// or pipe standard output goes to (but not a terminal or another device). A
// fault is set for a dangling link, a loop of links, a directory or a
// device name on Windows (windows_names.h; NUL is the null device); other
// faults show when writing.
void resolve_target(const char* name, ExportTarget& target);
void release_target(ExportTarget& target);

// True when both name one file, whether or not it exists yet: the same
// folder and last component once links are followed (on Windows, the
// folder as the system opens it, whatever the spelling of the path, and the
// component compared without case, as NTFS compares names), or the same
// file.
bool same_target(const ExportTarget& a, const ExportTarget& b);

// The system's own part of same_target, for two targets that are not one
// file now: both files to be replaced (or made) under one name in one
// folder, as the system compares names; on Windows also the null device
// twice.
bool same_file_to_be(const ExportTarget& a, const ExportTarget& b);

// True when the export would land on the input `name`: by its own name, or
// through standard output when that is the input's file ("-" >> z.s0).
bool target_is_input(const ExportTarget& target, const char* name);
