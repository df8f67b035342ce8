#include "dead_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_identity.h"
#include "file_lock.h"
#include "temporary_name.h"

namespace {

// `name` open to take its lock, when it is a regular file: for writing
// where it may be (a lock over NFS wants the mode of its kind), else for
// reading; without following a link or waiting on a FIFO put there since.
int open_to_look(int folder_fd, const char* name)
{
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder_fd, name, O_RDWR | FLAGS);
    if (fd == -1) fd = openat(folder_fd, name, O_RDONLY | FLAGS);
    struct stat info;
    if (fd != -1 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removed only while no run holds it, and only while the name is still the
// file looked at: the lock taken here keeps a run from taking its own until
// the name is gone, and a run that then finds its name gone takes another.
void remove_if_dead(int folder_fd, const char* name, const char* prefix)
{
    if (temporary_name_pid(name, prefix) == 0) return;
    struct stat info;
    if (fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return;
    const int fd = open_to_look(folder_fd, name);
    if (fd == -1) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && name_is_file(folder_fd, name, fd)) unlinkat(folder_fd, name, 0);
    close(fd);
}

} // namespace

void hold_as_live(int fd, bool wait)
{
    // Over NFS a shared lock wants a descriptor open for reading; the run's
    // own files are open for writing, which an exclusive one wants.
    if (!lock_file(fd, LOCK_SH, wait ? 10000 : 0) && errno == EBADF) lock_file(fd, LOCK_EX, 0);
}

int create_live_file(int folder_fd, const char* name, int flags, mode_t mode)
{
    const int fd = openat(folder_fd, name, flags | O_CREAT | O_EXCL, mode);
    if (fd == -1) return -1;
    hold_as_live(fd, true);
    if (name_is_file(folder_fd, name, fd)) return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

void remove_dead_runs_files(int folder_fd, const char* prefix)
{
    const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing == -1) return;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(folder)) remove_if_dead(dirfd(folder), entry->d_name, prefix);
    closedir(folder);
}
