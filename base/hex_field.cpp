#include "hex_field.h"

#include "hex_digits.h"

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    // A character that is not a digit still takes its position, as 0.
    for (std::int16_t k = 0; k < limit && text[k] != '\0'; ++k)
        value = value << 4 | POSITION_VALUES[static_cast<unsigned char>(text[k])];
    return value;
}
