#include "write_all.h"

#include <io.h>

// _write takes an unsigned count: a gigabyte at a time.
bool write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = _write(fd, bytes, chunk);
        if (n < 0) return false;
        if (n == 0) return wrote_nothing();
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
