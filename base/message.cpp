#include "message.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "hex_digits.h"

void set_message(Message& message, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message.text, sizeof message.text, format, args);
    va_end(args);
}

void quote_bytes(const char* bytes, std::size_t size, char (&out)[QUOTE_CAPACITY])
{
    char* at = out;
    const std::size_t shown = std::min(size, QUOTE_PREFIX);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            *at++ = static_cast<char>(c);
        } else {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = HEX_DIGITS[c >> 4];
            *at++ = HEX_DIGITS[c & 15];
        }
    }
    if (shown < size)
        for (int i = 0; i < 3; ++i) *at++ = '.';
    *at = '\0';
}
