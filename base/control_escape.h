// A file name as a message prints it: a name may hold any byte but '/' and
// NUL, and one that reaches a terminal raw can move the cursor, recolour the
// screen or end the line. Every byte a terminal would take as a control is
// written as \xNN, the form quote_bytes gives it: C0 controls and DEL, a C1
// control (0x80-0x9F) raw or in its UTF-8 form. Everything else stands as
// it is: printable ASCII, the backslash (a Windows path separator), UTF-8
// text and other bytes from 0xA0 up, so that an ordinary name reads exactly
// as it was given.
#pragma once

#include <cstddef>

// The length of `text` (NUL-terminated) once escaped.
std::size_t escaped_length(const char* text);

// `text` escaped into `out`, which has room for `room` bytes (at least 1):
// as much as fits, never part of an escape or of a UTF-8 character, and a
// NUL after it. Returns the length written.
std::size_t escape_controls(const char* text, char* out, std::size_t room);
