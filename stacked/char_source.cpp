#include "char_source.h"

#include "fail.h"

namespace {

// The next byte of the file without taking it, or END_OF_INPUT.
int peek_byte(CharSource& source)
{
    if (source.next == source.end) {
        source.next = 0;
        source.end = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
        if (source.end == 0) {
            if (std::ferror(source.file)) fail("ERROR: can't read input file %s\n", source.name);
            return END_OF_INPUT;
        }
    }
    return source.buffer[source.next];
}

} // namespace

CharSource open_char_source(std::FILE* file, const char* name)
{
    CharSource source{};
    source.file = file;
    source.name = name;
    return source;
}

int next_char_slow(CharSource& source)
{
    if (source.ended) return END_OF_INPUT;
    const int c = peek_byte(source);
    if (c == END_OF_INPUT || c == END_OF_FILE_MARK) {
        source.ended = true;
        return END_OF_INPUT;
    }
    ++source.next;
    if (c == CARRIAGE_RETURN && peek_byte(source) == LINE_FEED) {
        ++source.next;
        return LINE_FEED;
    }
    return c;
}
