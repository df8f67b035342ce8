// Command-line text as a message quotes it: shown as quorin-inspect shows
// text (control_escape.h, ShownAs::AsciiOnly: as a line of a file is quoted,
// but for the backslash), and cut short with "..." so that the reason after
// it always fits in the message.
#pragma once

#include <cstddef>

// Quoted text of at most this many characters, escapes included: room for a
// list of 32 devices of two-digit lengths, or a file name with its folders.
constexpr std::size_t ARGUMENT_QUOTE_LIMIT = 100;
constexpr std::size_t ARGUMENT_QUOTE_CAPACITY = ARGUMENT_QUOTE_LIMIT + 4;  // "..." and the NUL

struct QuotedArgument {
    char text[ARGUMENT_QUOTE_CAPACITY];
};

// `size` bytes of `bytes`: as many as fit in ARGUMENT_QUOTE_LIMIT
// characters, then "..." when some were left out; empty text as ''.
QuotedArgument quote_argument(const char* bytes, std::size_t size);
QuotedArgument quote_argument(const char* text);  // NUL-terminated
