// A folder's names put on the disk after a rename or a link, for both
// programs: a file's data is flushed before its name is put in place, and
// the folder after, so that once a run says it wrote a file a power cut
// brings back that file under its name. POSIX only.
#pragma once

// Flushes the folder open as `folder_fd` (which may be open only to name
// files in it) in which the file open as `file_fd` was just named. A folder
// the user may not read cannot be opened to flush it: the file system
// holding the file is flushed whole instead (Linux; elsewhere nothing more
// can be done). A file system that cannot flush a folder is no failure.
// False with errno when the flush fails.
bool flush_folder(int folder_fd, int file_fd);
