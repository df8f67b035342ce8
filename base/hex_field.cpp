#include "hex_field.h"

#include "hex_digits.h"

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    // A character that is not a digit still takes its position, as 0.
    for (const char* end = text + (limit > 0 ? limit : 0); text != end && *text != '\0'; ++text)
        value = value << 4 | POSITION_VALUES[static_cast<unsigned char>(*text)];
    return value;
}
