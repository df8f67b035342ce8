// The hidden names a run gives its temporary file in the output's folder:
// ".quorin.PID.N" (temporary_name.h), short whatever the output's own name
// (which may already take all that a name may hold). At most one exists per
// run, held as live (dead_runs.h) from before it has its name. While it
// exists, SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove it before
// ending the run by that signal (one ignored when the run began stays
// ignored). SIGKILL or a power cut can leave it behind; the next run in that
// folder removes it. POSIX only.
#pragma once

// A new file under a free hidden name in the folder, open for writing, mode
// 0600, held as live; -1 with errno when none can be made.
int create_hidden_file(int folder_fd);

// Gives the unnamed file open as `fd` (Linux O_TMPFILE, already held as
// live) a hidden name in the folder.
bool link_hidden_name(int folder_fd, int fd);

enum class HiddenRename {
    Renamed,
    Failed,  // the rename failed; the hidden name is gone
    Taken,   // the hidden name is no longer the file open as `fd`: another process removed or replaced it
};

// Renames the hidden name onto `last` in the same folder, with the handled
// signals held back so that no handler runs between the two. Only while
// the name is still the file open as `fd`: a name another process removed
// and made again is not taken for it.
HiddenRename rename_hidden_name(int fd, const char* last);

// Removes the hidden name, if there is one.
void remove_hidden_name();
