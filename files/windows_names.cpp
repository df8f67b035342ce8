#include "windows_names.h"

#include <cstddef>
#include <cstring>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_word(const char* text, const char* upper_word)
{
    for (std::size_t i = 0; upper_word[i] != '\0'; ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper_word[i]) return false;
    }
    return true;
}

// The number that ends a port's name: 1 to 9, or a superscript 1, 2 or 3,
// which Windows counts as digits too, in Windows-1252 (the ANSI code page
// of western systems, as the arguments come) or in UTF-8.
bool is_port_number(const char* text, std::size_t size)
{
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto superscript = [](unsigned char c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (size == 1) return (byte(0) >= '1' && byte(0) <= '9') || superscript(byte(0));
    return size == 2 && byte(0) == 0xC2 && superscript(byte(1));
}

// The device that exactly `size` bytes of `name` are the name of.
WindowsDevice device_called(const char* name, std::size_t size)
{
    if (size == 3 && is_word(name, "NUL")) return WindowsDevice::Null;
    if (size == 3 && (is_word(name, "CON") || is_word(name, "PRN") || is_word(name, "AUX")))
        return WindowsDevice::Other;
    if (size > 3 && (is_word(name, "COM") || is_word(name, "LPT")) && is_port_number(name + 3, size - 3))
        return WindowsDevice::Other;
    return WindowsDevice::None;
}

} // namespace

WindowsDevice windows_device(const char* path)
{
    const std::size_t length = std::strlen(path);
    // Each byte looked at is within the path or its terminator, which is
    // no separator, dot or question mark: a shorter path fails the test.
    if (is_separator(path[0]) && is_separator(path[1])) {
        // \\.\COM1 and \\?\COM1 open the port itself; anything longer in
        // those forms, and any share's path, is a file's.
        const bool local = (path[2] == '.' || path[2] == '?') && is_separator(path[3]);
        if (!local) return WindowsDevice::None;
        for (std::size_t i = 4; i < length; ++i)
            if (is_separator(path[i])) return WindowsDevice::None;
        return device_called(path + 4, length - 4);
    }
    // The last component, after the folders or a drive's colon, without
    // trailing colons (`COM1:`); a colon just before the extension stays
    // within it (`NUL:.txt`).
    std::size_t end = length;
    while (end > 0 && path[end - 1] == ':') --end;
    std::size_t start = end;
    while (start > 0 && !is_separator(path[start - 1]) && !(path[start - 1] == ':' && path[start] != '.')) --start;
    // Without the extension (from the first dot on, so trailing dots go
    // too), a colon before it, and trailing spaces.
    std::size_t stop = start;
    while (stop < end && path[stop] != '.') ++stop;
    if (stop < end && stop > start && path[stop - 1] == ':') --stop;
    while (stop > start && path[stop - 1] == ' ') --stop;
    return device_called(path + start, stop - start);
}
