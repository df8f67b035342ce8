#include "in_place_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>

#include "file_lock.h"
#include "write_all.h"

bool rename_would_lose(const char* folder, int folder_fd, const char* last, const struct stat& old)
{
    if (old.st_nlink > 1) return true;
    struct stat info;
    if (fstat(folder_fd, &info) == 0 && info.st_dev != old.st_dev) return true;
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
    // A file mounted from the same file system shows only here.
    struct statx mount;
    if (statx(folder_fd, last, 0, STATX_TYPE, &mount) == 0 &&
        (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
#else
    (void)last;
#endif
    return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0;
}

bool same_owner(int fd, const struct stat& old, bool with_mode)
{
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (!with_mode || (now.st_mode & 07777) == (old.st_mode & 07777));
}

#ifdef __linux__
bool same_extended_attributes(int old_fd, int new_fd)
{
    constexpr char LABEL[] = "security.selinux";
    // Room for the label's name alone: a longer list (ERANGE) names another
    // attribute beside it, and a short list without it leaves the old file
    // no label to compare.
    char names[sizeof LABEL];
    const ssize_t size = flistxattr(old_fd, names, sizeof names);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    char old_label[256];
    char new_label[256];
    const ssize_t old_size = fgetxattr(old_fd, LABEL, old_label, sizeof old_label);
    const ssize_t new_size = fgetxattr(new_fd, LABEL, new_label, sizeof new_label);
    return old_size >= 0 && old_size == new_size &&
           std::memcmp(old_label, new_label, static_cast<std::size_t>(old_size)) == 0;
}
#else
bool same_extended_attributes(int, int) { return true; }
#endif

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
