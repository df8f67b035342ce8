#include "link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace {

constexpr int MAX_LINK_HOPS = 40;  // the kernel's own bound on a chain of links
constexpr std::size_t UNSIZED_LINK = 4096;  // for links that report no size, as /proc's do

char* copy_of(const char* text, std::size_t size)
{
    auto* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

// A link in /proc stands for an open file, whatever its text says (a name
// that may be gone, or "pipe:[...]").
bool made_by_proc(const char* path)
{
#ifdef __linux__
    constexpr long PROC_SUPER_MAGIC = 0x9fa0;
    const std::size_t length = folder_length(path);
    char* folder = length == 0 ? copy_of(".", 1) : copy_of(path, length);
    struct statfs info;
    const bool on_proc = folder == nullptr || (statfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC);
    std::free(folder);
    return on_proc;
#else
    (void)path;
    return false;
#endif
}

// The name the link `path` points to, taken from the link's folder when it
// is relative.
char* next_name(const char* path, std::size_t text_size)
{
    const std::size_t folder = folder_length(path);
    auto* next = static_cast<char*>(std::malloc(folder + text_size + 2));
    if (next == nullptr) return nullptr;
    const ssize_t size = readlink(path, next + folder, text_size + 1);
    // Longer than its size said: changed while being read.
    if (size <= 0 || static_cast<std::size_t>(size) > text_size) {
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

std::size_t folder_length(const char* path)
{
    std::size_t length = std::strlen(path);
    while (length != 0 && path[length - 1] != '/') --length;
    return length;
}

char* followed_name(const char* name)
{
    char* path = copy_of(name, std::strlen(name));
    for (int hop = 0; path != nullptr; ++hop) {
        struct stat link;
        if (hop > MAX_LINK_HOPS || lstat(path, &link) != 0) break;
        if (!S_ISLNK(link.st_mode)) return path;
        if (made_by_proc(path)) break;
        char* next = next_name(path, link.st_size > 0 ? static_cast<std::size_t>(link.st_size) : UNSIZED_LINK);
        std::free(path);
        path = next;
    }
    std::free(path);
    return nullptr;
}
