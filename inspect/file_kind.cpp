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

namespace {

bool ends_in_suffix(const char* name, std::size_t length)
{
    if (length < 4) return false;
    const char* suffix = name + length - 4;
    return suffix[0] == '.' && (suffix[1] | 0x20) == 's' && (suffix[2] | 0x20) == 't' && (suffix[3] | 0x20) == 'k';
}

} // namespace

std::size_t doubled_suffix_root(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 9 || std::strcmp(name + length - 4, ".stk") != 0 || !ends_in_suffix(name, length - 4)) return 0;
    return length - 4;
}
