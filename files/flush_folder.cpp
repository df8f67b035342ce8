#include "flush_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A folder or a file system that keeps nothing to flush (a read-only one,
// one whose folders take no fsync).
bool nothing_to_flush(int error) { return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP; }

} // namespace

bool flush_folder(int folder_fd, int file_fd)
{
    const int folder = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder == -1) {
#ifdef __linux__
        if (syncfs(file_fd) != 0 && !nothing_to_flush(errno)) return false;
#else
        (void)file_fd;
#endif
        return true;
    }
    const bool flushed = fsync(folder) == 0 || nothing_to_flush(errno);
    const int error = errno;
    close(folder);
    errno = error;
    return flushed;
}
