#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

bool hold_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;  // open
        // The lowest free descriptor is `fd` itself, since those below it are
        // open: the open takes it or fails.
        if (open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) != fd) return false;
    }
    return true;
}
