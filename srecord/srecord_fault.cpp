#include "srecord_fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void set_line_fault(Fault& fault, std::size_t line, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    set_fault_v(fault, at_line(static_cast<std::int32_t>(line)), format, args);
    va_end(args);
}

void set_quoted_fault(Fault& fault, std::size_t line, const char* text, std::size_t length, const char* why)
{
    char quote[QUOTE_CAPACITY];
    quote_bytes(text, length, quote);
    set_line_fault(fault, line, "\"%s\" %s", quote, why);
}

void set_byte_count_fault(Fault& fault, std::size_t line, unsigned given, unsigned expected)
{
    set_line_fault(fault, line, "byte count %02X, expected %02X", given, expected);
}

void set_checksum_fault(Fault& fault, std::size_t line, unsigned given, unsigned expected)
{
    set_line_fault(fault, line, "checksum %02X, expected %02X", given, expected);
}

void set_digit_fault(Fault& fault, std::size_t line, const char* pair)
{
    char quote[QUOTE_CAPACITY];
    quote_bytes(pair, 2, quote);
    set_line_fault(fault, line, "'%s' is not two upper-case hex digits", quote);
}

void set_unended_fault(Fault& fault, std::size_t line, const char* text, std::size_t length)
{
    set_quoted_fault(fault, line, text, length, "has no line feed; lines end with CR LF or LF");
}

void set_text_after_end_fault(Fault& fault, std::size_t line, char end_type)
{
    set_line_fault(fault, line, "text after the S%c record", end_type);
}

TextLine line_at(const char* text, std::size_t size, std::size_t at)
{
    const char* line = text + at;
    const auto* feed = static_cast<const char*>(std::memchr(line, '\n', size - at));
    if (feed == nullptr) return {size - at, 0};
    const auto length = static_cast<std::size_t>(feed - line);
    if (length > 0 && line[length - 1] == '\r') return {length - 1, 2};
    return {length, 1};
}
