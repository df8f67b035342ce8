#include "folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "link_target.h"

namespace {

// A folder or a file system that keeps nothing to flush (a read-only one,
// one whose folders take no fsync).
bool nothing_to_flush(int error)
{
    return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace

int open_folder(const char* name)
{
    const int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (fd == -1 && errno == EACCES) return open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return fd;
}

int open_folder_of(const char* path)
{
    char* folder = folder_of(path);
    if (folder == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    const int fd = open_folder(folder);
    const int error = errno;
    std::free(folder);
    errno = error;
    return fd;
}

bool flush_folder(int folder_fd, int file_fd)
{
    if (fsync(folder_fd) == 0 || nothing_to_flush(errno)) return true;
    // EBADF: open only to name files in it.
    if (errno != EBADF) return false;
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
