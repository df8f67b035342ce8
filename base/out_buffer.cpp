#include "out_buffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char* reserve(OutBuffer& buffer, std::size_t more)
{
    if (buffer.failed) return nullptr;
    if (buffer.capacity - buffer.size < more) {
        // Past half the address space no doubling gets there: it would wrap.
        if (more > SIZE_MAX / 2 - buffer.size) {
            buffer.failed = true;
            return nullptr;
        }
        std::size_t capacity = std::max(buffer.capacity, FIRST_CAPACITY);
        while (capacity - buffer.size < more) capacity *= 2;
        auto* data = static_cast<char*>(std::realloc(buffer.data, capacity));
        if (data == nullptr) {
            buffer.failed = true;
            return nullptr;
        }
        buffer.data = data;
        buffer.capacity = capacity;
    }
    return buffer.data + buffer.size;
}

void put(OutBuffer& buffer, const char* bytes, std::size_t size)
{
    char* at = reserve(buffer, size);
    if (at == nullptr) return;
    put_text(at, bytes, size);
    buffer.size += size;
}

void put(OutBuffer& buffer, const char* text) { put(buffer, text, std::strlen(text)); }

void put_format(OutBuffer& buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The text and the NUL that vsnprintf ends it with, which is not kept.
    char* at = length < 0 ? nullptr : reserve(buffer, static_cast<std::size_t>(length) + 1);
    if (at != nullptr) {
        std::vsnprintf(at, static_cast<std::size_t>(length) + 1, format, again);
        buffer.size += static_cast<std::size_t>(length);
    }
    va_end(again);
}

void release(OutBuffer& buffer)
{
    std::free(buffer.data);
    buffer = OutBuffer{};
}
