// What the S-record readers say of the first fault: the line it is on and
// what is wrong there, apart, so that a caller can name the file and the line
// its own way, or compare the lines of two readers, without reading either
// back out of a text. A bad line is quoted by one rule, and a line of the
// text is found, its line end taken off, by one reader for both.
#pragma once

#include <cstddef>

#include "message.h"
#include "printf_format.h"

struct SRecordFault {
    std::size_t line;  // from 1; 0 for the file as a whole
    Message why;       // without the line: "checksum 3A, expected 3B"
};

void set_fault(SRecordFault& fault, std::size_t line, const char* format, ...) PRINTF_FORMAT(3, 4);

// `length` bytes of the line `text`, quoted (quote_bytes), then `why`.
void set_quoted_fault(SRecordFault& fault, std::size_t line, const char* text, std::size_t length, const char* why);

// The faults both readers find, each worded here once.
void set_byte_count_fault(SRecordFault& fault, std::size_t line, unsigned given, unsigned expected);
void set_checksum_fault(SRecordFault& fault, std::size_t line, unsigned given, unsigned expected);
void set_digit_fault(SRecordFault& fault, std::size_t line, const char* pair);  // two characters
void set_unended_fault(SRecordFault& fault, std::size_t line, const char* text, std::size_t length);
void set_text_after_end_fault(SRecordFault& fault, std::size_t line, char end_type);  // '7', '8' or '9'

// The fault in one line without a file name, "ERROR: line N: why" or
// "ERROR: why" for the file as a whole: how the tests and the fuzz target
// show it. quorin-inspect names the file and the line from the fault's
// fields (NAME:LINE: why), never from this text.
void fault_message(const SRecordFault& fault, Message& out);

// The line of `text` that begins at `at`: its length without its line end
// (LF, or CR LF), and where the next line begins. False when no line feed
// ends it.
bool line_at(const char* text, std::size_t size, std::size_t at, std::size_t& length, std::size_t& next);
