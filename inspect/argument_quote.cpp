#include "argument_quote.h"

#include <cstring>

#include "control_escape.h"

QuotedArgument quote_argument(const char* bytes, std::size_t size)
{
    QuotedArgument quoted{};
    if (size == 0) {  // shown, so that the message does not seem to lack a word
        std::memcpy(quoted.text, "''", 3);
        return quoted;
    }
    std::size_t taken = 0;
    const std::size_t length =
        show_text(bytes, size, ShownAs::AsciiOnly, quoted.text, ARGUMENT_QUOTE_LIMIT + 1, taken);
    if (taken < size) std::memcpy(quoted.text + length, "...", 4);
    return quoted;
}

QuotedArgument quote_argument(const char* text) { return quote_argument(text, std::strlen(text)); }
