#include "hex_field.h"

#include "hex_digits.h"

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    for (; limit > 0 && *text != '\0'; ++text, --limit) {
        const int digit = digit_value(*text);
        value = value << 4 | static_cast<std::uint32_t>(digit == NOT_A_DIGIT ? 0 : digit);
    }
    return value;
}
