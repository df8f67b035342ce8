#include "stacked_check.h"

#include <cstdarg>

#include "frame_layout.h"
#include "stacked_reader.h"
#include "stream_layout.h"

namespace {

// What the table's words come to in the target, beyond what the reader
// noted: the address bits a frame drops, and two words at one address.
void note_word(const StackedCheck& check, int index, StackedNotes& findings)
{
    const StackedNotes& notes = check.reader_notes;
    const WordEntry& word = check.table[static_cast<std::size_t>(index)];
    const int line = notes.word_lines[static_cast<std::size_t>(index)];
    if ((word.address & ~ADDRESS_MASK) != 0)
        add_note(findings, line, NoteKind::Misread,
                 "address 0x%X has more bits than the 24 a frame carries: the word is written at %06X", word.address,
                 word.address & ADDRESS_MASK);
    for (int earlier = 0; earlier < index; ++earlier) {
        const WordEntry& other = check.table[static_cast<std::size_t>(earlier)];
        if (((other.address ^ word.address) & ADDRESS_MASK) == 0) {
            add_note(findings, line, NoteKind::Misread,
                     "a second word at address %06X, the first on line %d: both are written there, this one last",
                     word.address & ADDRESS_MASK, notes.word_lines[static_cast<std::size_t>(earlier)]);
            return;
        }
    }
}

// A line read as a header of no words: past the last word, it is text
// after the last block.
void add_reader_note(const StackedNote& note, bool after_words, StackedNotes& findings)
{
    if (note.kind == NoteKind::Misread)
        add_note(findings, note.line, note.kind, "%s", note.text.text);
    else if (after_words)
        add_note(findings, note.line, note.kind, "text after the last block, never read as words: \"%s\"",
                 note.text.text);
    else
        add_note(findings, note.line, note.kind, "read as the header of a block without words: \"%s\"",
                 note.text.text);
}

// Whether quorin takes the file is said last and always: when the list is
// full, it takes the place of the last finding, which is then counted.
void add_verdict(StackedNotes& findings, int line, const char* format, ...) PRINTF_FORMAT(3, 4);
void add_verdict(StackedNotes& findings, int line, const char* format, ...)
{
    if (findings.count == MAX_STACKED_NOTES) {
        --findings.count;
        ++findings.dropped;
    }
    std::va_list args;
    va_start(args, format);
    add_note_v(findings, line, NoteKind::Misread, format, args);
    va_end(args);
}

// The findings from what the reader read and noted.
bool make_findings(StackedCheck& check)
{
    StackedNotes& notes = check.reader_notes;
    StackedNotes& findings = check.findings;
    check.words = count_words(check.table);
    const auto word_line = [&notes](int w) { return notes.word_lines[static_cast<std::size_t>(w)]; };

    // The reader's notes and the words' merged in line order, each list
    // coming in it; the notes left after the last word are past it. The
    // reader's list holds as many as this one, so a note it left out would
    // have come after every finding held.
    const auto note_line = [&notes](int n) { return notes.notes[static_cast<std::size_t>(n)].line; };
    int next = 0;
    for (int w = 0; w < check.words; ++w) {
        for (; next < notes.count && note_line(next) <= word_line(w); ++next)
            add_reader_note(notes.notes[static_cast<std::size_t>(next)], false, findings);
        note_word(check, w, findings);
    }
    for (; next < notes.count; ++next)
        add_reader_note(notes.notes[static_cast<std::size_t>(next)], check.words > 0, findings);
    findings.dropped += notes.dropped;

    // quorin's message, as quorin prints it.
    const int stop_line = check.fault.at.first;
    const char* message = check.fault.text.text;
    if (!check.read && notes.stopped_at_mark)
        add_verdict(findings, stop_line, "a byte 0x1A ends the input inside a block: quorin stops here: %s%s",
                    ERROR_PREFIX, message);
    else if (!check.read)
        add_verdict(findings, stop_line, "quorin stops here: %s%s", ERROR_PREFIX, message);
    else if (word_count_verdict(check.words) == WordCount::None)
        add_verdict(findings, 0, "no program words: quorin refuses the file");
    else if (word_count_verdict(check.words) == WordCount::TooMany)
        add_verdict(findings, word_line(MAX_WORDS),
                    "word %d: at most %d words fit the clock image, so quorin refuses the file", MAX_WORDS + 1,
                    MAX_WORDS);
    return findings.count == 0 && findings.dropped == 0;
}

void start_check(StackedCheck& check)
{
    check.fault = Fault{};
    clear_notes(check.findings);
    mark_table_empty(check.table);
}

} // namespace

bool check_stacked_bytes(const char* bytes, std::size_t size, std::uint32_t bank_address, StackedCheck& check)
{
    start_check(check);
    check.read = read_stacked_bytes(bytes, size, bank_address, check.table, check.fault, &check.reader_notes);
    return make_findings(check);
}

bool check_stacked_stream(std::FILE* input, std::uint64_t limit, std::uint32_t bank_address, StackedCheck& check)
{
    start_check(check);
    check.read = read_stacked_stream(input, limit, bank_address, check.table, check.fault, check.reader_notes);
    if (!check.read && check.fault.kind != FaultKind::Content) return false;
    make_findings(check);
    return true;
}
