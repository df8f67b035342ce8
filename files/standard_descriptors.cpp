#include "standard_descriptors.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

bool hold_standard_descriptors()
{
#ifndef _WIN32
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;  // open
        // The lowest free descriptor is `fd` itself: those below it are open.
        const int taken = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (taken != fd) {
            if (taken >= 0) close(taken);
            return false;
        }
    }
#endif
    return true;
}
