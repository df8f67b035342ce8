// Hexadecimal digits both ways, for every unit that reads or writes them:
// a value's upper-case digit, and a character's digit value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

constexpr std::int8_t NOT_A_DIGIT = -1;

// Every byte's digit value: '0'-'9', 'a'-'f' and 'A'-'F' give 0 to 15, any
// other byte NOT_A_DIGIT.
constexpr std::array<std::int8_t, 256> make_digit_values()
{
    std::array<std::int8_t, 256> values{};
    for (auto& value : values) value = NOT_A_DIGIT;
    for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<std::int8_t>(10 + c);
        values['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    return values;
}

constexpr std::array<std::int8_t, 256> DIGIT_VALUES = make_digit_values();

constexpr int digit_value(char c) { return DIGIT_VALUES[static_cast<unsigned char>(c)]; }

// The value a character takes as one digit position of a field that reads
// every character as a digit: its digit value, or 0 for any other byte.
constexpr std::array<std::uint8_t, 256> make_position_values()
{
    std::array<std::uint8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = static_cast<std::uint8_t>(DIGIT_VALUES[c] < 0 ? 0 : DIGIT_VALUES[c]);
    return values;
}

constexpr std::array<std::uint8_t, 256> POSITION_VALUES = make_position_values();

// The same values for upper-case digits only, the one case the S-record
// writer puts out; a lower-case digit is NOT_A_DIGIT here.
constexpr std::array<std::int8_t, 256> make_upper_digit_values()
{
    std::array<std::int8_t, 256> values = make_digit_values();
    for (int c = 'a'; c <= 'f'; ++c) values[static_cast<std::size_t>(c)] = NOT_A_DIGIT;
    return values;
}

constexpr std::array<std::int8_t, 256> UPPER_DIGIT_VALUES = make_upper_digit_values();

// Every byte value as its two upper-case digits, high digit first.
struct HexPairs {
    std::array<char, 512> digits;
};

constexpr HexPairs make_hex_pairs()
{
    HexPairs pairs{};
    for (std::size_t n = 0; n < 256; ++n) {
        pairs.digits[2 * n] = HEX_DIGITS[n >> 4];
        pairs.digits[2 * n + 1] = HEX_DIGITS[n & 15];
    }
    return pairs;
}

constexpr HexPairs HEX_PAIRS = make_hex_pairs();

static_assert(digit_value(HEX_DIGITS[11]) == 11 && digit_value('b') == 11 && digit_value('g') == NOT_A_DIGIT,
              "the two tables agree");
static_assert(POSITION_VALUES['F'] == 15 && POSITION_VALUES['f'] == 15 && POSITION_VALUES['G'] == 0 &&
                  POSITION_VALUES[0xFF] == 0,
              "a position's value is the digit's, or 0");
