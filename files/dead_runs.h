// The one rule, for quorin's hidden names and the inspector's alike, by
// which a run's hidden files are told from what a dead run left: a live run
// holds a lock on every file it names (flock, shared), which the system lets
// go when the run ends however it ends; a file under a run's hidden name
// that no one holds is a dead run's, and the next run in that folder removes
// it. Nothing is decided by process ID, so runs in other PID namespaces
// (containers sharing a folder) are safe, and so are runs on other hosts
// where the file system passes locks between them (NFS with its lock
// manager). POSIX only.
#pragma once

#include <sys/types.h>

// Marks the file open as `fd` as this run's for as long as the descriptor
// stays open. `wait`: for the run's own new file, which only a clean-up
// ever locks, for the moment it takes to look at it (file_lock.h bounds
// the wait); otherwise (an old file about to be kept aside, which any
// program may lock) never waits, and a file locked otherwise stays
// unmarked.
void hold_as_live(int fd, bool wait);

// A new file under `name` in the folder, made (O_CREAT | O_EXCL with
// `flags`, `mode`), held as live, and only then known to be under that name
// still: a clean-up that looked between the two may have removed it, and
// then -1 with errno EEXIST, so that the caller takes its next name.
int create_live_file(int folder_fd, const char* name, int flags, mode_t mode);

// Removes from the folder open as `folder_fd` every regular file under a
// name that a run makes (`prefix` PID.N, exactly as temporary_name.h writes
// it) that no run holds. A file it cannot open to look at (another user's
// of mode 0600) is left be, and so is a folder that may not be read, as
// nothing in it can be listed.
void remove_dead_runs_files(int folder_fd, const char* prefix);
