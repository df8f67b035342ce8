// Where a chain of symbolic links leads: the name that the file itself has,
// so that the file can be replaced in its own folder while every link to it
// stays. POSIX only.
#pragma once

#include <cstddef>

// The name `name` leads to once every symbolic link at its end is followed
// as the system follows it (a relative link from the link's own folder),
// malloc'd; `name` itself when it is no link. nullptr when the file must be
// written where it is instead: a link that /proc makes for an open file
// (/dev/stdout, /proc/self/fd/N), whose text is no name to replace, a link
// that cannot be read, or no memory.
char* followed_name(const char* name);

// The length of the folder part of `path`, its last '/' included; 0 for a
// bare name.
std::size_t folder_length(const char* path);
