#include "char_source.h"

#include <algorithm>
#include <cerrno>

namespace {

// The buffer refilled from the file, within the limit: false at the end of
// the input. One byte past the limit tells a file that holds more.
bool refill(CharSource& source)
{
    if (source.file == nullptr || source.read_failed || source.past_limit) return false;
    source.next = 0;
    source.end = 0;
    if (source.room == 0) {
        source.past_limit = std::fgetc(source.file) != EOF;
        source.read_failed = !source.past_limit && std::ferror(source.file) != 0;
        if (source.read_failed) source.read_error = errno;
        return false;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(source.room, source.buffer.size()));
    source.end = std::fread(source.buffer.data(), 1, want, source.file);
    source.room -= source.end;
    if (source.end == 0) {
        source.read_failed = std::ferror(source.file) != 0;
        if (source.read_failed) source.read_error = errno;
        return false;
    }
    return true;
}

// The next byte of the file without taking it, or END_OF_INPUT. Once the
// input has ended it stays ended: the 0x1A mark is never taken, a file at
// its end reads nothing more, and a read error is not retried.
int peek_byte(CharSource& source)
{
    if (source.next == source.end && !refill(source)) return END_OF_INPUT;
    return source.bytes[source.next];
}

} // namespace

void open_char_source(CharSource& source, std::FILE* file, std::uint64_t limit)
{
    source.file = file;
    source.bytes = source.buffer.data();
    source.next = 0;
    source.end = 0;
    source.read_failed = false;
    source.room = limit;
    source.past_limit = false;
}

void open_memory_source(CharSource& source, const char* bytes, std::size_t size)
{
    source.file = nullptr;
    source.bytes = reinterpret_cast<const unsigned char*>(bytes);
    source.next = 0;
    source.end = size;
    source.read_failed = false;
    source.past_limit = false;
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

HeldBytes bytes_from_mark(const CharSource& source)
{
    // Only the mark stops the input while bytes are held.
    return {source.bytes + source.next, source.end - source.next};
}

HeldBytes read_past_mark(CharSource& source)
{
    // The bytes held, the mark among them, are then gone: the input has
    // ended, and they were seen.
    const bool read = refill(source);
    source.next = source.end;
    return {source.bytes, read ? source.end : 0};
}
