// The bytes of a stacked file as the format reads them: CR LF comes as LF
// alone, and the first 0x1A ends the input. Nothing else sees raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

constexpr int END_OF_INPUT = -1;

struct CharSource {
    std::FILE* file;
    const char* name;  // named by the read-error message
    std::array<unsigned char, 4096> buffer;
    std::size_t next;
    std::size_t end;
    bool ended;
};

CharSource open_char_source(std::FILE* file, const char* name);

// The next character (0 to 255), or END_OF_INPUT from then on. A read error
// ends the run with its message.
int next_char(CharSource& source);
