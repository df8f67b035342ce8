// What the stacked reader reads otherwise than a file's text plainly says, as
// it applies its rules: a third token ignored, a token cut, a character that
// is not a hex digit read as 0, a byte count that leaves bytes over, a line
// that is no header read as a block without words. The reader notes them only
// when asked to; quorin never asks.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>

#include "message.h"
#include "word_table.h"

constexpr int MAX_STACKED_NOTES = 512;
constexpr int FIRST_LINE_CAPACITY = 255;  // the longest line the reader reads

enum class NoteKind : std::uint8_t {
    Misread,      // a rule that reads the text otherwise than it looks
    SkippedLine,  // a line of text read as a header of a block without words
};

struct StackedNote {
    int line;  // the file's line, counted from 1 by its line feeds
    NoteKind kind;
    Message text;
};

struct StackedNotes {
    int count;    // notes held
    int dropped;  // notes beyond MAX_STACKED_NOTES, counted only
    std::array<StackedNote, MAX_STACKED_NOTES> notes;
    std::array<int, WORD_TABLE_SIZE> word_lines;  // the line of each word stored; the rest unset
    bool stopped_at_mark;  // the fault is the end of a block's lines at a byte 0x1A
    // The file's first line as read (its line end included, NUL bytes and
    // all), to tell what kind of file it is; length 0 while none was read.
    std::array<char, FIRST_LINE_CAPACITY> first_line;
    int first_line_length;
};

void clear_notes(StackedNotes& notes);
// A note beyond MAX_STACKED_NOTES is only counted.
void add_note(StackedNotes& notes, int line, NoteKind kind, const char* format, ...) PRINTF_FORMAT(4, 5);
void add_note_v(StackedNotes& notes, int line, NoteKind kind, const char* format, std::va_list args);
