#include "hex_field.h"

#include <array>

namespace {

// Every byte's digit value; anything but 0-9, a-f and A-F is 0.
constexpr std::array<std::uint8_t, 256> make_digit_values()
{
    std::array<std::uint8_t, 256> values{};
    for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<std::uint8_t>(10 + c);
        values['A' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> DIGIT_VALUES = make_digit_values();

} // namespace

std::uint32_t parse_hex_field(const char* text, std::int16_t limit)
{
    std::uint32_t value = 0;
    for (; limit > 0 && *text != '\0'; ++text, --limit)
        value = value << 4 | DIGIT_VALUES[static_cast<unsigned char>(*text)];
    return value;
}
