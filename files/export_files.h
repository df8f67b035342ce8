// How the exports get where they go (export_targets.h), all or nothing: the
// caller of the engine (replacement.h) for several files at once.
// Standard output and a device, FIFO or socket are written in place before
// anything is replaced (a regular file there with the signals held back,
// cut back should the write fail). Each file is replaced whole by the
// engine, and takes the old file's place only when every export of the run
// is ready; the folders are flushed after the renames (folder.h). Runs that
// put files under one name at once all succeed, the last to put its own
// there winning, and an undo puts an old file back only while the name
// still holds this run's new one. Where a rename could not keep what the
// file is to its users (an owner or group this process may not give, other
// hard links, a file mounted on its name, a folder where no file can be
// made), the file is written in place as cp writes it, after every rename
// (in_place_file.h): that write alone is not atomic, and it is refused
// where an overwrite may need new blocks (copy_on_write.h). Interrupted by
// SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE, the run removes its
// temporary files and ends by that signal. SIGKILL or a power cut can leave
// a hidden file per export (its old text or its new; two where the file
// system cannot exchange two names); a later run that writes into that
// folder removes the hidden files that no run holds. POSIX and Windows; on
// Windows every file there is known to be replaceable first, and a failed
// replacement undoes those before it.
#pragma once

#include <cstddef>

#include "export_targets.h"

// The three exports and the report (or word list) on standard output.
constexpr int MAX_OUTPUTS = 4;

struct ExportText {
    const char* bytes;
    std::size_t size;
};

// Writes texts[i] to targets[i] for `count` (at most MAX_OUTPUTS) targets,
// all or nothing: every device and standard output is written, and every
// replacement made and flushed, before anything is replaced; a fault, or a
// handled signal that comes while the files are replaced, puts every
// replaced file back (a device already written keeps what it got). What
// cannot be undone, a write in place or a rename where the system can
// neither exchange two names nor link a file twice, comes last: only when a
// second such step fails does the first stay done. On a fault `failed` is
// the index of the target that failed and `error` the system's reason (an
// errno value; 0 where there is none). On success the handled signals stay
// blocked: the run's work is done, and a signal that comes now cannot end
// it with a status that says otherwise.
ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed, int& error);
