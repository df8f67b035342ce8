// Names as both programs take them apart, and where a chain of symbolic
// links leads: the name that the file itself has, so that the file can be
// replaced in its own folder while every link to it stays.
#pragma once

#include <cstddef>

// The length of the folder part of `path`, its last separator included ('/',
// and on Windows '\' and ':' too); 0 for a bare name.
std::size_t folder_length(const char* path);

// `size` bytes of `text` and a NUL, malloc'd; nullptr with no memory.
char* copy_of(const char* text, std::size_t size);

// The folder of `path` as a name to open: its folder part, or "." for a
// bare name (malloc'd; nullptr with no memory).
char* folder_of(const char* path);

#ifndef _WIN32

// How a chain of links ends.
enum class LinkEnd {
    Name,         // at a name that is no link: `path`
    NoFile,       // at a name that is nothing, or cannot be looked at: `path`, errno from lstat
    Loop,         // more links than the system itself follows
    ProcessLink,  // at a link /proc makes for an open file (/dev/stdout, /proc/self/fd/N), whose text is no name
    Unreadable,   // at a link that cannot be read, or no memory: errno says which
};

// Where a walk of links ended. At Name and NoFile `path` is the name
// reached (malloc'd, the caller frees it) and `links` the count of links
// followed; otherwise `path` is nullptr.
struct LinkWalk {
    LinkEnd end;
    char* path;
    int links;
};

// Follows `name` link by link as the system follows it (a relative link
// from the link's own folder). POSIX only.
LinkWalk follow_links(const char* name);

#endif
