// A growing buffer of output bytes: an export or a report is formatted here
// in full, then written with one call.
#pragma once

#include <cstddef>
#include <cstring>

#include "printf_format.h"

struct OutBuffer {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool failed = false;  // memory ran out; what was asked after that is lost
};

// Room for `more` bytes after `size`: a pointer to write them at, or nullptr
// (and `failed` set) when memory runs out. The caller then adds what it
// wrote to `size`. The buffer moves only when the room asked does not fit
// what it holds: it starts at FIRST_CAPACITY bytes and doubles until the
// room fits, so that a large export is moved a few times, not once a line.
constexpr std::size_t FIRST_CAPACITY = 4096;
char* reserve(OutBuffer& buffer, std::size_t more);

// Into room that reserve() gave; each returns the end of what it wrote.
inline char* put_text(char* at, const char* text, std::size_t size)
{
    std::memcpy(at, text, size);
    return at + size;
}
inline char* put_text(char* at, const char* text) { return put_text(at, text, std::strlen(text)); }

void put(OutBuffer& buffer, const char* bytes, std::size_t size);
void put(OutBuffer& buffer, const char* text);  // NUL-terminated
// As printf would write it, in full whatever its length.
void put_format(OutBuffer& buffer, const char* format, ...) PRINTF_FORMAT(2, 3);
void release(OutBuffer& buffer);
