#include "dead_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "temporary_name.h"

namespace {

bool left_by_a_dead_run(int folder_fd, const char* name, const char* prefix)
{
    const long pid = temporary_name_pid(name, prefix);
    if (pid == 0) return false;
    if (pid != static_cast<long>(getpid()) && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) return false;
    struct stat info;
    return fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void remove_dead_runs_files(int folder_fd, const char* prefix)
{
    const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing == -1) return;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(folder))
        if (left_by_a_dead_run(dirfd(folder), entry->d_name, prefix)) unlinkat(dirfd(folder), entry->d_name, 0);
    closedir(folder);
}
