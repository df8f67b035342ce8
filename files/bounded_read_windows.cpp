#include "bounded_read.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "bounded_buffer.h"
#include "standard_stream.h"
#include "windows_names.h"

namespace {

ReadResult read_stream(std::FILE* file, std::size_t limit, char*& bytes, std::size_t& size, int& error)
{
    // One byte past the bound tells a file that is too large.
    auto* buffer = static_cast<char*>(std::malloc(limit + 1));
    if (buffer == nullptr) return ReadResult::NoMemory;
    std::size_t got = 0;
    while (got <= limit) {
        const std::size_t n = std::fread(buffer + got, 1, limit + 1 - got, file);
        if (n == 0) break;
        got += n;
    }
    const bool failed = std::ferror(file) != 0;
    if (failed) error = errno;
    return finish_read(buffer, got, limit, failed, bytes, size);
}

} // namespace

ReadResult read_bounded(const char* name, std::size_t limit, char*& bytes, std::size_t& size, int& error)
{
    bytes = nullptr;
    size = 0;
    error = 0;
    if (is_standard_stream(name)) {
        _setmode(_fileno(stdin), _O_BINARY);
        return read_stream(stdin, limit, bytes, size, error);
    }
    if (windows_device(name) == WindowsDevice::Other) return ReadResult::DeviceName;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        error = errno;
        return ReadResult::CantOpen;
    }
    const ReadResult result = read_stream(file, limit, bytes, size, error);
    std::fclose(file);
    return result;
}
