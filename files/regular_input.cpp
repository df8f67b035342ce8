#include "regular_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "standard_stream.h"

std::FILE* open_regular_file(const char* name)
{
    struct stat info;
    if (is_standard_stream(name)) return fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) ? stdin : nullptr;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    // Without waiting, should the name have become a FIFO since.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool regular = fd != -1 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::FILE* file = regular ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr && fd != -1) close(fd);
    return file;
}

bool is_regular_file(const char* name)
{
    struct stat info;
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

bool is_missing(const char* name)
{
    struct stat info;
    return stat(name, &info) != 0 && errno == ENOENT;
}
