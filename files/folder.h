// The folder a run makes its files in, for both programs: opened once, to
// name files in it and to flush it, and flushed after a rename or a link.
// A file's data is flushed before its name is put in place and the folder
// after, so that once a run says it wrote a file a power cut brings back
// that file under its name. POSIX only.
#pragma once

// The folder `name`, opened for reading where it may be read, so that it
// can be flushed as it is; else, where the system allows it (O_PATH), only
// to name files in it, as cp needs no right to read a folder it writes in
// (mode 333). -1 with errno when it does not open.
int open_folder(const char* name);

// The folder that `path` names a file in (link_target.h's folder_of), opened
// as open_folder opens it; -1 with errno (ENOMEM with no memory for its name).
int open_folder_of(const char* path);

// Flushes the folder open as `folder_fd` in which the file open as
// `file_fd` was just named. A folder opened only to name files in it is
// opened again to flush it; one the user may not read cannot be, and the
// file system holding the file is flushed whole instead (Linux; elsewhere
// nothing more can be done). A file system that cannot flush a folder is no
// failure. False with errno when the flush fails.
bool flush_folder(int folder_fd, int file_fd);
