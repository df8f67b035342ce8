#include "char_source.h"

namespace {

// The next byte of the file without taking it, or END_OF_INPUT. Once the
// input has ended it stays ended: the 0x1A mark is never taken, a file at
// its end reads nothing more, and a read error is not retried.
int peek_byte(CharSource& source)
{
    if (source.next == source.end) {
        if (source.file == nullptr || source.read_failed) return END_OF_INPUT;
        source.next = 0;
        source.end = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
        if (source.end == 0) {
            source.read_failed = std::ferror(source.file) != 0;
            return END_OF_INPUT;
        }
    }
    return source.bytes[source.next];
}

} // namespace

void open_char_source(CharSource& source, std::FILE* file)
{
    source.file = file;
    source.bytes = source.buffer.data();
    source.next = 0;
    source.end = 0;
    source.read_failed = false;
}

void open_memory_source(CharSource& source, const char* bytes, std::size_t size)
{
    source.file = nullptr;
    source.bytes = reinterpret_cast<const unsigned char*>(bytes);
    source.next = 0;
    source.end = size;
    source.read_failed = false;
}

int next_char_slow(CharSource& source)
{
    const int c = peek_byte(source);
    if (c == END_OF_INPUT || c == END_OF_FILE_MARK) return END_OF_INPUT;
    ++source.next;
    if (c == CARRIAGE_RETURN && peek_byte(source) == LINE_FEED) {
        ++source.next;
        return LINE_FEED;
    }
    return c;
}

bool ended_at_mark(const CharSource& source, const unsigned char*& mark, std::size_t& size)
{
    // Only the mark stops the input while bytes are held.
    if (source.next == source.end) return false;
    mark = source.bytes + source.next;
    size = source.end - source.next;
    return true;
}
