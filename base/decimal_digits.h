// Decimal digits without printf, for every unit that writes numbers in a
// loop: a value's digits, most significant first.
#pragma once

#include <cstddef>
#include <cstdint>

// The most digits a std::uint64_t takes.
constexpr std::size_t MAX_DECIMAL_DIGITS = 20;
static_assert(sizeof "18446744073709551615" - 1 == MAX_DECIMAL_DIGITS, "UINT64_MAX's digits");

// `value`'s digits at `at`; the end of what was written.
inline char* put_decimal(char* at, std::uint64_t value)
{
    char digits[MAX_DECIMAL_DIGITS];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

// The widest std::int64_t: a '-' and the 19 digits of INT64_MIN.
constexpr std::size_t MAX_SIGNED_WIDTH = 20;
static_assert(sizeof "-9223372036854775808" - 1 == MAX_SIGNED_WIDTH, "the widest signed value");

// `value`, a '-' ahead when negative, right-aligned in `width` characters as
// printf's %*lld aligns it.
inline char* put_aligned_decimal(char* at, std::int64_t value, int width)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char digits[MAX_SIGNED_WIDTH];
    char* const end = put_decimal(digits + 1, magnitude);
    char* first = digits + 1;
    if (negative) *--first = '-';
    for (int pad = width - static_cast<int>(end - first); pad > 0; --pad) *at++ = ' ';
    for (const char* c = first; c < end; ++c) *at++ = *c;
    return at;
}
