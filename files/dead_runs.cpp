#include "dead_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

void remove_dead_runs_entries(int folder_fd, bool (*left_by_a_dead_run)(int folder_fd, const char* name))
{
    const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(folder))
        if (left_by_a_dead_run(dirfd(folder), entry->d_name)) unlinkat(dirfd(folder), entry->d_name, 0);
    closedir(folder);
}
