// The bytes of a stacked file as the format reads them: CR LF comes as LF
// alone, and the first 0x1A ends the input. Nothing else sees raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int END_OF_INPUT = EOF;  // as the C library ends a stream: no byte's value
constexpr int CARRIAGE_RETURN = 0x0D;
constexpr int LINE_FEED = 0x0A;
constexpr int END_OF_FILE_MARK = 0x1A;  // Ctrl-Z

constexpr std::size_t CHAR_SOURCE_REFILL = 4096;

constexpr std::uint64_t NO_READ_LIMIT = UINT64_MAX;

struct CharSource {
    std::FILE* file;             // nullptr: the bytes are all in memory
    const unsigned char* bytes;  // the buffer, or the bytes in memory
    std::size_t next;
    std::size_t end;
    bool read_failed;            // the input ended at a read error, not at its end
    int read_error;              // then the system's reason (an errno value); set only then
    std::uint64_t room;          // bytes the file may still give; of a file only
    bool past_limit;             // the input ended at its limit, and the file holds more
    std::array<unsigned char, CHAR_SOURCE_REFILL> buffer;
};

// The source keeps a pointer into itself: set it up in place. Of a file, at
// most `limit` bytes are read: the input ends there, with past_limit set
// when the file holds more.
void open_char_source(CharSource& source, std::FILE* file, std::uint64_t limit = NO_READ_LIMIT);
void open_memory_source(CharSource& source, const char* bytes, std::size_t size);

// What next_char does for a byte that needs a rule, or at the buffer's end.
int next_char_slow(CharSource& source);

// The next character (0 to 255), or END_OF_INPUT from then on. A read error
// is an end of input that sets read_failed.
inline int next_char(CharSource& source)
{
    if (source.next < source.end) {
        const int c = source.bytes[source.next];
        if (c != CARRIAGE_RETURN && c != END_OF_FILE_MARK) {
            ++source.next;
            return c;
        }
    }
    return next_char_slow(source);
}

// Bytes held by the source: [bytes, bytes + size).
struct HeldBytes {
    const unsigned char* bytes;
    std::size_t size;
};

// After END_OF_INPUT: the byte 0x1A that ended the input and what follows
// it of the bytes held (of an in-memory source, all of them), never read;
// none (size 0) when the input ended otherwise.
HeldBytes bytes_from_mark(const CharSource& source);

// After bytes_from_mark: the next bytes of the file past those held, into
// the buffer, within the limit; none at the file's end. Read only to say
// what follows the mark.
HeldBytes read_past_mark(CharSource& source);
