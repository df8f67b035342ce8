#include "file_kind.h"

#include <cstring>

#include "hex_digits.h"
#include "stacked_reader.h"

namespace {

constexpr std::size_t SHORTEST_RECORD_DIGITS = 8;  // "S9030000FC" after its type
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr std::size_t BYTE_ORDER_MARK_LENGTH = sizeof BYTE_ORDER_MARK - 1;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

std::size_t first_line_length(const char* bytes, std::size_t size)
{
    const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', size));
    std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - bytes) : size;
    while (length > 0 && is_space(bytes[length - 1])) --length;
    return length;
}

bool looks_like_srecord(const char* line, std::size_t length)
{
    if (length < 2 + SHORTEST_RECORD_DIGITS || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
    for (std::size_t i = 2; i < length; ++i)
        if (digit_value(line[i]) == NOT_A_DIGIT) return false;
    return true;
}

bool looks_like_stacked_header(const char* line, std::size_t length)
{
    if (length >= BYTE_ORDER_MARK_LENGTH && std::memcmp(line, BYTE_ORDER_MARK, BYTE_ORDER_MARK_LENGTH) == 0) {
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
