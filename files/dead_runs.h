// The walk through a folder that removes what killed runs left there. Each
// program says which of its hidden names belong to a run that is gone; the
// rules differ (quorin's names and the inspector's are told apart, and each
// keeps or removes its own process's), the walk is one.
#pragma once

// Removes from the folder every entry that `left_by_a_dead_run` names, the
// folder's descriptor and the entry's name given. A folder that may not be
// read is left alone, as nothing in it can be listed. POSIX only.
void remove_dead_runs_entries(int folder_fd, bool (*left_by_a_dead_run)(int folder_fd, const char* name));
