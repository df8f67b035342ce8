#include "hex_field.h"

namespace {

std::uint32_t digit_value(char c)
{
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return 0;
}

} // namespace

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    for (; limit > 0 && *text != '\0'; ++text, --limit)
        value = (value << 4) + digit_value(*text);
    return value;
}
