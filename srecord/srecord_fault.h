// What the S-record readers say of the first fault, as a Fault (fault.h) at
// its line (at_line: 0 for the file as a whole), worded here once for both
// readers. A bad line is quoted by one rule, and a line of the text is
// found, its line end taken off, by one reader for both.
#pragma once

#include <cstddef>

#include "fault.h"
#include "printf_format.h"

// A fault at line `line` (from 1; 0 for the file as a whole).
void set_line_fault(Fault& fault, std::size_t line, const char* format, ...) PRINTF_FORMAT(3, 4);

// `length` bytes of the line `text`, quoted (quote_bytes), then `why`.
void set_quoted_fault(Fault& fault, std::size_t line, const char* text, std::size_t length, const char* why);

// The faults both readers find, each worded here once.
void set_byte_count_fault(Fault& fault, std::size_t line, unsigned given, unsigned expected);
void set_checksum_fault(Fault& fault, std::size_t line, unsigned given, unsigned expected);
void set_digit_fault(Fault& fault, std::size_t line, const char* pair);  // two characters
void set_unended_fault(Fault& fault, std::size_t line, const char* text, std::size_t length);
void set_text_after_end_fault(Fault& fault, std::size_t line, char end_type);  // '7', '8' or '9'

// The line of `text` that begins at `at`: its length without its line end,
// and the characters of that line end, 1 for LF and 2 for CR LF; the next
// line begins after both. When no line feed ends it, the line is the rest
// of the text and its line end 0 characters.
struct TextLine {
    std::size_t length;
    std::size_t line_end;
};
TextLine line_at(const char* text, std::size_t size, std::size_t at);
