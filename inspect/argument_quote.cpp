#include "argument_quote.h"

#include <cstring>

#include "message.h"

QuotedArgument quote_argument(const char* bytes, std::size_t size)
{
    QuotedArgument quoted{};
    if (size == 0) {  // shown, so that the message does not seem to lack a word
        std::memcpy(quoted.text, "''", 3);
        return quoted;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // One byte at a time through the one escaping rule, so that a value
        // and a line of a file are shown alike; but a backslash stands as
        // itself, since Windows paths are full of them and it is no control.
        char shown[QUOTE_CAPACITY] = "\\";
        if (bytes[i] != '\\') quote_bytes(bytes + i, 1, shown);
        const std::size_t width = std::strlen(shown);
        if (length + width > ARGUMENT_QUOTE_LIMIT) {
            std::memcpy(quoted.text + length, "...", 3);
            length += 3;
            break;
        }
        std::memcpy(quoted.text + length, shown, width);
        length += width;
    }
    quoted.text[length] = '\0';
    return quoted;
}

QuotedArgument quote_argument(const char* text) { return quote_argument(text, std::strlen(text)); }
