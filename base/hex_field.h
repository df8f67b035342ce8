// Hexadecimal fields of the command line and the stacked file.
#pragma once

#include <cstdint>

constexpr std::int16_t BANK_ADDR_MAX_CHARS = 33;  // BANK_ADDR is read from at most this many characters

// The value of at most `limit` characters of `text`, stopping early at a NUL.
// Every character read takes one digit position; one that is not a hex digit
// counts as 0. Never fails; more than 8 digits wrap in 32 bits.
std::uint32_t parse_hex_field(const char* text, std::int16_t limit);
