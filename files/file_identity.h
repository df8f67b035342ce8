// Which file a name or an open descriptor is, however it is spelled: the
// one test both programs make before they write, so that an output never
// lands on the input it was made from, and two exports are never one file.
#pragma once

#include <cstdint>

#ifndef _WIN32
#include <sys/stat.h>
#endif

// A file as the system knows it: device and inode, or volume and file index
// on Windows; `known` is false when the name leads to no file (FileId{}).
struct FileId {
    std::uint64_t volume;
    std::uint64_t index;
    bool known;
};

// The file a name leads to, links followed; "-" is standard input's. A
// device name on Windows (but NUL) leads to none: it is not opened.
FileId file_id(const char* name);

// The file open as `fd`; hard links and symbolic links alike come to one.
FileId descriptor_id(int fd);

// True when both are known and are one file.
inline bool same_file(const FileId& a, const FileId& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

#ifdef _WIN32
// The file a handle is open on (a HANDLE; none for an invalid one).
FileId handle_id(void* handle);
#else
// The file a stat call described.
FileId stat_id(const struct stat& info);

// True when `name` in the folder open as `folder_fd`, not followed if it is
// a link, is the file open as `fd`: the test a run makes before it renames,
// links or puts back a name, so that it never takes another's file for its
// own.
bool name_is_file(int folder_fd, const char* name, int fd);
#endif
