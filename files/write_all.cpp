#include "write_all.h"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n == -1 && errno == EINTR) continue;
        if (n == -1) return false;
        if (n == 0) return wrote_nothing();
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
