#include "link_target.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#endif

namespace {

bool is_separator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

} // namespace

std::size_t folder_length(const char* path)
{
    std::size_t length = std::strlen(path);
    while (length != 0 && !is_separator(path[length - 1])) --length;
    return length;
}

char* copy_of(const char* text, std::size_t size)
{
    auto* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

char* folder_of(const char* path)
{
    const std::size_t length = folder_length(path);
    return length == 0 ? copy_of(".", 1) : copy_of(path, length);
}

#ifndef _WIN32

namespace {

constexpr int MAX_LINK_HOPS = 40;           // the kernel's own bound on a chain of links
constexpr std::size_t UNSIZED_LINK = 4096;  // for links that report no size, as /proc's do

// Where the chain stops at the link `path` before it is read: past the
// system's own bound, or at a link in /proc, which stands for an open file
// whatever its text says (a name that may be gone, or "pipe:[...]").
bool ends_here(const char* path, int links, LinkEnd& end)
{
    if (links == MAX_LINK_HOPS) {
        end = LinkEnd::Loop;
        return true;
    }
#ifdef __linux__
    constexpr long PROC_SUPER_MAGIC = 0x9fa0;
    char* folder = folder_of(path);
    if (folder == nullptr) {
        errno = ENOMEM;
        end = LinkEnd::Unreadable;
        return true;
    }
    struct statfs info;
    const bool on_proc = statfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
    std::free(folder);
    end = LinkEnd::ProcessLink;
    return on_proc;
#else
    (void)path;
    return false;
#endif
}

// The name that the link `path` points to, taken from the link's folder
// when it is relative; nullptr when it cannot be read or is longer than its
// size said (changed while being read).
char* next_name(const char* path, std::size_t text_size)
{
    const std::size_t folder = folder_length(path);
    auto* next = static_cast<char*>(std::malloc(folder + text_size + 2));
    if (next == nullptr) return nullptr;
    const ssize_t size = readlink(path, next + folder, text_size + 1);
    // A failure's -1, as a size, is past any text_size too.
    if (static_cast<std::size_t>(size) > text_size) {
        std::free(next);
        return nullptr;
    }
    next[folder + static_cast<std::size_t>(size)] = '\0';
    if (next[folder] == '/')
        std::memmove(next, next + folder, static_cast<std::size_t>(size) + 1);
    else
        std::memcpy(next, path, folder);
    return next;
}

} // namespace

LinkEnd follow_links(const char* name, char*& path, int& links)
{
    path = copy_of(name, std::strlen(name));
    for (links = 0; path != nullptr; ++links) {
        struct stat link;
        if (lstat(path, &link) != 0) return LinkEnd::NoFile;
        if (!S_ISLNK(link.st_mode)) return LinkEnd::Name;
        LinkEnd end = LinkEnd::Unreadable;
        if (ends_here(path, links, end)) {
            std::free(path);
            path = nullptr;
            return end;
        }
        char* next = next_name(path, link.st_size > 0 ? static_cast<std::size_t>(link.st_size) : UNSIZED_LINK);
        std::free(path);
        path = next;
    }
    return LinkEnd::Unreadable;
}

#endif
