#include "file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include "standard_stream.h"

FileId stat_id(const struct stat& info)
{
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

FileId file_id(const char* name)
{
    struct stat info;
    const int found = is_standard_stream(name) ? fstat(STDIN_FILENO, &info) : stat(name, &info);
    return found == 0 ? stat_id(info) : FileId{};
}

FileId descriptor_id(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 ? stat_id(info) : FileId{};
}

bool name_is_file(int folder_fd, const char* name, int fd)
{
    struct stat there;
    return fstatat(folder_fd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(stat_id(there), descriptor_id(fd));
}
