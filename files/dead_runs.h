// What killed runs left in a folder, removed by the next run there, by one
// rule for quorin's hidden names and the inspector's alike. POSIX only.
#pragma once

// Removes from the folder open as `folder_fd` every regular file under a
// name that a run makes (`prefix` PID.N, exactly as temporary_name.h writes
// it) whose run is no longer running: its process is gone, or it is this
// one, which names nothing before this is done (the name is then an earlier
// process's that had the same ID). A process that may be there (alive, or
// another user's) keeps its names. A folder that may not be read is left
// alone, as nothing in it can be listed.
void remove_dead_runs_files(int folder_fd, const char* prefix);
