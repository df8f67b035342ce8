// One shape for what a reader or a check finds wrong, and for a value of
// the command line refused: where it is (the file as a whole, a line of it,
// a clock or a span of clocks of the image, a word of the table) and what is
// wrong there, in a text that says only that. The file's name, the "ERROR: "
// before it and the system's reason are the program's to add, each in the
// one place that prints its messages; no reader or check writes them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "message.h"
#include "printf_format.h"

// Written before every error line either program prints, and before
// quorin's message where quorin-inspect quotes it.
constexpr char ERROR_PREFIX[] = "ERROR: ";

enum class FaultPlace : std::uint8_t { File, Line, Clock, Clocks, Word };

struct FaultAt {
    FaultPlace place;
    std::int32_t first;  // the line (from 1), the clock or the word (from 0)
    std::int32_t last;   // Clocks: the span's last clock
};

constexpr FaultAt whole_file() { return {FaultPlace::File, 0, 0}; }
// Line 0 is the file as a whole.
constexpr FaultAt at_line(std::int32_t line) { return {line > 0 ? FaultPlace::Line : FaultPlace::File, line, line}; }
constexpr FaultAt at_clock(std::int32_t clock) { return {FaultPlace::Clock, clock, clock}; }
constexpr FaultAt at_clocks(std::int32_t first, std::int32_t last) { return {FaultPlace::Clocks, first, last}; }
constexpr FaultAt at_word(std::int32_t word) { return {FaultPlace::Word, word, word}; }

// What a program must tell apart to word its message: a fault in what was
// read, a read that failed (with the system's reason), an input past its
// bound, no memory.
enum class FaultKind : std::uint8_t { Content, CantRead, TooLarge, NoMemory };

struct Fault {
    FaultKind kind;
    FaultAt at;
    int error;     // the system's reason (an errno value), 0 for none
    Message text;  // "checksum 3A, expected 3B": no prefix, name or place
};

// A fault of kind Content at `at`, its text from `format`.
void set_fault(Fault& fault, FaultAt at, const char* format, ...) PRINTF_FORMAT(3, 4);
void set_fault_v(Fault& fault, FaultAt at, const char* format, std::va_list args) PRINTF_FORMAT(3, 0);
// A fault with no place: a usage error, a value of the command line refused.
void usage_fault(Fault& fault, const char* format, ...) PRINTF_FORMAT(2, 3);
// A fault of `kind` with the system's reason `error`.
void set_system_fault(Fault& fault, FaultKind kind, FaultAt at, int error, const char* text);

// What goes before a text about `place` in the file `name` (as shown,
// `name_length` bytes; nullptr for none), as compilers name a file:
// "NAME:LINE: " for a line, "NAME: clock N: ", "NAME: clocks A-B: ",
// "NAME: word N: ", "NAME: " for the file as a whole; without a name
// "line N: ", "clock N: " and so on, nothing for the file as a whole. Into
// `at`, which has room for the name and PLACE_CAPACITY bytes more; returns
// the end, no NUL written. The widest place follows a name: a span of
// clocks, each of the ten digits a 32-bit number takes at most.
constexpr char WIDEST_PLACE[] = ": clocks 4294967295-4294967295: ";
constexpr std::size_t PLACE_CAPACITY = sizeof WIDEST_PLACE - 1;
char* put_place(char* at, const char* name, std::size_t name_length, const FaultAt& place);

// The fault's text after its place (put_place): "NAME:LINE: why", "clock N:
// why". A name too long for the message is cut, to leave room for the
// widest place and at least the first CUT_NAME_TEXT_ROOM bytes of the text.
constexpr std::size_t CUT_NAME_TEXT_ROOM = 16;
void fault_text(const Fault& fault, const char* name, Message& out);
