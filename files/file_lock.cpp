/*
 * Polls flock about once a millisecond instead of blocking in it, which bounds the wait.
 */
#include "file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

bool lock_file(int fd, int operation, int milliseconds)
{
    for (int waited = 0;; ++waited) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        // Tried again without a pause, yet ++waited still counts it.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= milliseconds) return false;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}
