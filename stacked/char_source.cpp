#include "char_source.h"

#include "fail.h"

namespace {

// The next byte of the file without taking it, or END_OF_INPUT.
int peek_byte(CharSource& source)
{
    if (source.next == source.end) {
        if (source.file == nullptr) return END_OF_INPUT;
        source.next = 0;
        source.end = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
        if (source.end == 0) {
            if (std::ferror(source.file)) fail("ERROR: can't read input file %s\n", source.name);
            return END_OF_INPUT;
        }
    }
    return source.bytes[source.next];
}

} // namespace

void open_char_source(CharSource& source, std::FILE* file, const char* name)
{
    source.file = file;
    source.name = name;
    source.bytes = source.buffer.data();
    source.next = 0;
    source.end = 0;
    source.ended = false;
}

void open_memory_source(CharSource& source, const char* bytes, std::size_t size)
{
    source.file = nullptr;
    source.name = "";
    source.bytes = reinterpret_cast<const unsigned char*>(bytes);
    source.next = 0;
    source.end = size;
    source.ended = false;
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
