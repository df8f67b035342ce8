// A lock on an open file (flock), waited for a bounded time: the mark a
// live run holds on its files (dead_runs.h), and the turn runs take to
// write one file in place (in_place_file.h). A lock another program holds
// for longer is not waited for: the run goes on without it rather than hang
// with the signals that would end it held back. POSIX only.
#pragma once

// Takes `operation` (LOCK_SH or LOCK_EX) on the file open as `fd`, waiting
// up to `milliseconds` while another holds a lock that conflicts. False
// with errno when it was not taken.
bool lock_file(int fd, int operation, int milliseconds);
