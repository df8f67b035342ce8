#include "stacked_notes.h"

#include <cstdarg>
#include <cstdio>

void clear_notes(StackedNotes& notes)
{
    notes.count = 0;
    notes.dropped = 0;
    notes.stopped_at_mark = false;
    notes.first_line_length = 0;
}

void add_note_v(StackedNotes& notes, int line, NoteKind kind, const char* format, std::va_list args)
{
    if (notes.count == MAX_STACKED_NOTES) {
        ++notes.dropped;
        return;
    }
    StackedNote& note = notes.notes[static_cast<std::size_t>(notes.count++)];
    note.line = line;
    note.kind = kind;
    std::vsnprintf(note.text.text, sizeof note.text.text, format, args);
}

void add_note(StackedNotes& notes, int line, NoteKind kind, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    add_note_v(notes, line, kind, format, args);
    va_end(args);
}
