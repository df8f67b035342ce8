// The bytes of a stacked file as the format reads them: CR LF comes as LF
// alone, and the first 0x1A ends the input. Nothing else sees raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

constexpr int END_OF_INPUT = -1;
constexpr int CARRIAGE_RETURN = 0x0D;
constexpr int LINE_FEED = 0x0A;
constexpr int END_OF_FILE_MARK = 0x1A;  // Ctrl-Z

struct CharSource {
    std::FILE* file;
    const char* name;  // named by the read-error message
    std::array<unsigned char, 4096> buffer;
    std::size_t next;
    std::size_t end;
    bool ended;
};

CharSource open_char_source(std::FILE* file, const char* name);

// What next_char does for a byte that needs a rule, or at the buffer's end.
int next_char_slow(CharSource& source);

// The next character (0 to 255), or END_OF_INPUT from then on. A read error
// ends the run with its message.
inline int next_char(CharSource& source)
{
    if (source.next < source.end) {
        const int c = source.buffer[source.next];
        if (c != CARRIAGE_RETURN && c != END_OF_FILE_MARK) {
            ++source.next;
            return c;
        }
    }
    return next_char_slow(source);
}
