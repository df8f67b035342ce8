#include "srecord_fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>


void set_fault(SRecordFault& fault, std::size_t line, const char* format, ...)
{
    fault.line = line;
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(fault.why.text, sizeof fault.why.text, format, args);
    va_end(args);
}

void set_quoted_fault(SRecordFault& fault, std::size_t line, const char* text, std::size_t length, const char* why)
{
    char quote[QUOTE_CAPACITY];
    quote_bytes(text, length, quote);
    set_fault(fault, line, "\"%s\" %s", quote, why);
}

void set_byte_count_fault(SRecordFault& fault, std::size_t line, unsigned given, unsigned expected)
{
    set_fault(fault, line, "byte count %02X, expected %02X", given, expected);
}

void set_checksum_fault(SRecordFault& fault, std::size_t line, unsigned given, unsigned expected)
{
    set_fault(fault, line, "checksum %02X, expected %02X", given, expected);
}

void set_digit_fault(SRecordFault& fault, std::size_t line, const char* pair)
{
    char quote[QUOTE_CAPACITY];
    quote_bytes(pair, 2, quote);
    set_fault(fault, line, "'%s' is not two upper-case hex digits", quote);
}

void set_unended_fault(SRecordFault& fault, std::size_t line, const char* text, std::size_t length)
{
    set_quoted_fault(fault, line, text, length, "has no line feed; lines end with CR LF or LF");
}

void set_text_after_end_fault(SRecordFault& fault, std::size_t line, char end_type)
{
    set_fault(fault, line, "text after the S%c record", end_type);
}

void fault_message(const SRecordFault& fault, Message& out)
{
    if (fault.line == 0) set_message(out, "ERROR: %s", fault.why.text);
    else set_message(out, "ERROR: line %zu: %s", fault.line, fault.why.text);
}

bool line_at(const char* text, std::size_t size, std::size_t at, std::size_t& length, std::size_t& next)
{
    const char* line = text + at;
    const auto* feed = static_cast<const char*>(std::memchr(line, '\n', size - at));
    if (feed == nullptr) return false;
    length = static_cast<std::size_t>(feed - line);
    next = at + length + 1;
    if (length > 0 && line[length - 1] == '\r') --length;
    return true;
}
