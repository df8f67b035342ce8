#include "out_buffer.h"

#include <cstdint>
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
        std::size_t capacity = buffer.capacity < 4096 ? 4096 : buffer.capacity;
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

void release(OutBuffer& buffer)
{
    std::free(buffer.data);
    buffer = OutBuffer{};
}
