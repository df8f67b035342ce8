#include "bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "bounded_buffer.h"
#include "standard_stream.h"

namespace {

// A writer that is about to open a FIFO (started just before us, as in
// `cat x.s0 > fifo & quorin-inspect fifo`) is given this long to come.
constexpr int WRITER_GRACE_MS = 200;

// The first bytes of a FIFO opened with O_NONBLOCK into `buffer`: false
// when no writer holds it. A read that would wait for data tells a writer
// that is there; one that gives the end at once tells none.
bool read_fifo_start(int fd, char* buffer, std::size_t room, std::size_t& got)
{
    ssize_t n = read(fd, buffer, room);
    if (n == 0) {
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, WRITER_GRACE_MS);
        n = read(fd, buffer, room);
    }
    got = static_cast<std::size_t>(std::max<ssize_t>(n, 0));
    return n != 0;  // data, a writer yet to write, or an error the next read reports
}

// Reads until the end of the file or one byte past the bound, which tells a
// file that is too large. A FIFO opened here is read without waiting first,
// to see whether anyone writes it.
ReadResult read_descriptor(int fd, bool fifo, std::size_t limit, char*& bytes, std::size_t& size, int& error)
{
    auto* buffer = static_cast<char*>(std::malloc(limit + 1));
    if (buffer == nullptr) return ReadResult::NoMemory;
    std::size_t got = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (fifo && !read_fifo_start(fd, buffer, limit + 1, got)) {
        std::free(buffer);
        return ReadResult::NoWriter;
    }
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        return finish_read(buffer, got, limit, true, bytes, size);
    }
    bool failed = false;
    while (got <= limit) {
        const ssize_t n = read(fd, buffer + got, limit + 1 - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            failed = true;
            break;
        }
    }
    return finish_read(buffer, got, limit, failed, bytes, size);
}

} // namespace

ReadResult read_bounded(const char* name, std::size_t limit, char*& bytes, std::size_t& size, int& error)
{
    error = 0;
    if (is_standard_stream(name)) return read_descriptor(STDIN_FILENO, false, limit, bytes, size, error);
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK says
    // not to.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        error = errno;
        return ReadResult::CantOpen;
    }
    struct stat info;
    ReadResult result = ReadResult::CantRead;
    if (fstat(fd, &info) != 0) error = errno;
    else result = read_descriptor(fd, S_ISFIFO(info.st_mode), limit, bytes, size, error);
    close(fd);
    return result;
}
