// Every byte of a text to an open descriptor, the one way both programs
// write: a write may take less than it was given, or be interrupted by a
// signal, and neither may lose a byte.
#pragma once

#include <cerrno>
#include <cstddef>

// False at the first write that fails (errno says why) or writes nothing
// (errno ENOSPC, as a device that takes nothing more has no room).
bool write_all(int fd, const char* bytes, std::size_t size);

// The failure of a write that took nothing of a text it was given: it has
// run out of room, and writing again would wait on it for ever.
inline bool wrote_nothing()
{
    errno = ENOSPC;
    return false;
}
