#include "file_kind.h"

#include <cstring>

#include "stacked_reader.h"

std::size_t first_line_length(const char* bytes, std::size_t size)
{
    const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', size));
    std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - bytes) : size;
    while (length > 0 && is_space(bytes[length - 1])) --length;
    return length;
}

bool looks_like_stacked_header(const char* line, std::size_t length)
{
    if (begins_with_byte_order_mark(line, length)) {
        line += BYTE_ORDER_MARK_LENGTH;
        length -= BYTE_ORDER_MARK_LENGTH;
    }
    return reads_as_header(line, line + length);
}
