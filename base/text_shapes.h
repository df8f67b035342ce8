// What a byte or a line of a text file is taken for where two readers must
// agree: whitespace as C's isspace takes it in the C locale, the UTF-8
// byte-order mark an editor may put ahead of the first line, and the shape
// of an S-record line, by which a line of a recording is told from a line
// of a stacked file.
#pragma once

#include <cstddef>
#include <cstring>

#include "hex_digits.h"

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr std::size_t BYTE_ORDER_MARK_LENGTH = sizeof BYTE_ORDER_MARK - 1;

inline bool begins_with_byte_order_mark(const char* line, std::size_t length)
{
    return length >= BYTE_ORDER_MARK_LENGTH && std::memcmp(line, BYTE_ORDER_MARK, BYTE_ORDER_MARK_LENGTH) == 0;
}

// An S-record: 'S', a type digit 0 to 9, then hex digits only, at least the
// 8 of a byte count, a 16-bit address and a checksum ("S9030000FC").
constexpr std::size_t SHORTEST_RECORD_DIGITS = 8;

constexpr bool looks_like_srecord(const char* line, std::size_t length)
{
    if (length < 2 + SHORTEST_RECORD_DIGITS || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
    for (std::size_t i = 2; i < length; ++i)
        if (digit_value(line[i]) == NOT_A_DIGIT) return false;
    return true;
}
static_assert(looks_like_srecord("S9030000FC", 10) && !looks_like_srecord("S9030000F", 9) &&
                  !looks_like_srecord("SX030000FC", 10) && !looks_like_srecord("20000000", 8),
              "an S-record's shape");
