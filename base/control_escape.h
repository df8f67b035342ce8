// A file name as a message prints it: a name may hold any byte but '/' and
// NUL, and one that reaches a terminal raw can move the cursor, recolour the
// screen or end the line. Every byte a terminal would take as a control is
// written as \xNN, the form quote_bytes gives it: C0 controls and DEL, a C1
// control (0x80-0x9F) raw or in its UTF-8 form. Everything else stands as
// it is: printable ASCII, the backslash (a Windows path separator), UTF-8
// text and other bytes from 0xA0 up, so that an ordinary name reads exactly
// as it was given.
//
// quorin-inspect shows the text it quotes (a file name, a value) by the rule
// that quotes a line of a file: every byte outside printable ASCII escaped.
// Scripts match both programs' messages letter for letter, so the two rules
// stay, as this one choice: ShownAs.
#pragma once

#include <cstddef>

enum class ShownAs {
    ControlsEscaped,  // quorin: only the bytes a terminal takes as controls (caf\xC3\xA9 reads café)
    AsciiOnly,        // quorin-inspect: each byte outside 0x20-0x7E (café reads caf\xC3\xA9)
};

// `size` bytes of `text` as `rule` shows them, into `out`, which has room
// for `room` bytes (at least 1): as much as fits, never part of an escape or
// of a UTF-8 character, and a NUL after it. Returns the length written, and
// in `taken` how many bytes of `text` it shows.
std::size_t show_text(const char* text, std::size_t size, ShownAs rule, char* out, std::size_t room,
                      std::size_t& taken);

// quorin's rule for a NUL-terminated name: its length once shown, and the
// name shown into `out` as show_text shows it.
std::size_t escaped_length(const char* text);
std::size_t escape_controls(const char* text, char* out, std::size_t room);
