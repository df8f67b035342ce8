#include "link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

LinkWalk follow_links(const char* name)
{
    LinkWalk walk{LinkEnd::Unreadable, copy_of(name, std::strlen(name)), 0};
    for (; walk.path != nullptr; ++walk.links) {
        struct stat link;
        if (lstat(walk.path, &link) != 0) {
            walk.end = LinkEnd::NoFile;
            return walk;
        }
        if (!S_ISLNK(link.st_mode)) {
            walk.end = LinkEnd::Name;
            return walk;
        }
        if (ends_here(walk.path, walk.links, walk.end)) {
            std::free(walk.path);
            walk.path = nullptr;
            return walk;
        }
        char* next =
            next_name(walk.path, link.st_size > 0 ? static_cast<std::size_t>(link.st_size) : UNSIZED_LINK);
        std::free(walk.path);
        walk.path = next;
    }
    walk.end = LinkEnd::Unreadable;
    return walk;
}
