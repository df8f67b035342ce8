/*
 * Splits a path just after its last separator, scanning back from the end, and hands out the
 * pieces as malloc'd copies.
 */
#include "link_target.h"

#include <cstdlib>
#include <cstring>

namespace {

bool is_separator(char c)
{
#ifdef _WIN32
    // With ':' counted, `C:a.svf` splits into `C:` and `a.svf`.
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
    // `a/b.svf` gives 2, and `a/` its whole length, 2.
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
