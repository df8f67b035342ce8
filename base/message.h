// One line of verdict: what a check found, formatted into a fixed buffer.
#pragma once

#include <cstddef>

#include "printf_format.h"

constexpr std::size_t MESSAGE_CAPACITY = 512;

struct Message {
    char text[MESSAGE_CAPACITY];
};

void set_message(Message& message, const char* format, ...) PRINTF_FORMAT(2, 3);

// How much of a bad line a message quotes.
constexpr std::size_t QUOTE_PREFIX = 40;

// At most QUOTE_PREFIX bytes of `bytes` as printable ASCII, every other byte
// (and the backslash) escaped as \xNN, "..." after a cut; always
// NUL-terminated. QUOTE_CAPACITY holds the longest.
constexpr std::size_t QUOTE_CAPACITY = 4 * QUOTE_PREFIX + 4;
void quote_bytes(const char* bytes, std::size_t size, char (&out)[QUOTE_CAPACITY]);
