#include "in_place_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "file_lock.h"
#include "write_all.h"

bool reserve_room(int fd, std::size_t size)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        errno = EFBIG;  // as the write past the limit would fail
        return false;
    }
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0)
        return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;  // a file system that reserves nothing
#else
    (void)fd;
#endif
    return true;
}

// Runs that write one file in place at once take turns, so that the file
// ends as one run's whole text: each holds an exclusive lock on it for its
// write, waiting up to 10 s for another's.
bool write_in_place(int fd, const char* bytes, std::size_t size)
{
    const bool turn = lock_file(fd, LOCK_EX, 10000);
    const bool written = lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, bytes, size) &&
                         ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
    const int error = errno;
    if (turn) flock(fd, LOCK_UN);
    errno = error;
    return written;
}
