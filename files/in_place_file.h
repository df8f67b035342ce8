// A file written in place, as cp writes its destination, where a rename
// would change what the file is to its users (quorin's output and the
// exports alike); and the write itself, made as safe as a write in place can
// be. POSIX only.
#pragma once

#include <sys/stat.h>

#include <cstddef>

// True when no rename can keep what the file `old` (named `last` in the
// folder open as `folder_fd`, whose name is `folder`) is: another hard link
// shares it (the other names would keep the old text), a file is mounted on
// its name (a bind mount, which no rename replaces), or the folder takes no
// new file (writing a file needs no right to make one).
bool rename_would_lose(const char* folder, int folder_fd, const char* last, const struct stat& old);

// Whether the new file open as `fd` has the old one's owner and group, and
// (`with_mode`) its permission bits: a chown that a file system answers
// with success may still have given nothing.
bool same_owner(int fd, const struct stat& old, bool with_mode);

// Whether the new file open as `new_fd` carries every extended attribute
// of the old one (`old_fd`). Only an SELinux label is given to each new
// file, and it counts when the new file got the same one; any other
// attribute (an ACL, a user's) a rename would lose.
bool same_extended_attributes(int old_fd, int new_fd);

// Makes sure of room for `size` bytes in the file open as `fd` before any
// of it changes: more than the file size limit allows is refused, and where
// the system can reserve the blocks past the end without changing the
// file, a full disk or quota shows now rather than half way. False with
// errno set.
bool reserve_room(int fd, std::size_t size);

// The text over the file from its start, the file cut there and flushed,
// in turn with other runs that write the same file in place at once (an
// exclusive lock on it while it is written).
bool write_in_place(int fd, const char* bytes, std::size_t size);
