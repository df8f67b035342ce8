#include "hex_field.h"

#include "hex_digits.h"

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    for (; limit > 0 && *text != '\0'; ++text, --limit) {
        // A character that is not a digit still takes its position, as 0.
        const int digit = digit_value(*text);
        value = value << 4 | static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
    }
    return value;
}
