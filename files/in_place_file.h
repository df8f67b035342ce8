// The write in place, as cp writes its destination, that the exports fall
// back on where a rename would change what the file is to its users
// (replacement.h's rename_would_lose), made as safe as a write in place can
// be. POSIX only.
#pragma once

#include <cstddef>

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
