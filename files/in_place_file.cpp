#include "in_place_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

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

#ifdef __linux__

namespace {

// File system types (statfs f_type) that write every overwrite to new blocks.
constexpr std::uint32_t BTRFS = 0x9123683E;
constexpr std::uint32_t ZFS = 0x2FC12FC1;
constexpr std::uint32_t BCACHEFS = 0xCA451A4E;

// Whether any extent of the file is shared with another file. A file
// system that cannot map a file's extents shares none (no reflinks, no
// snapshots); a failed mapping part way may have hidden one.
bool shares_blocks(int fd)
{
    constexpr std::uint32_t EXTENTS = 64;
    alignas(struct fiemap) char room[sizeof(struct fiemap) + EXTENTS * sizeof(struct fiemap_extent)];
    auto* map = reinterpret_cast<struct fiemap*>(room);
    std::uint64_t start = 0;
    for (;;) {
        std::memset(room, 0, sizeof room);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = EXTENTS;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) return start != 0 || (errno != EOPNOTSUPP && errno != ENOTTY);
        if (map->fm_mapped_extents == 0) return false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0) return true;
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) return false;
            start = extent.fe_logical + extent.fe_length;
        }
    }
}

} // namespace

bool overwrite_needs_new_blocks(int fd)
{
    struct statfs system;
    if (fstatfs(fd, &system) != 0) return true;
    const auto type = static_cast<std::uint32_t>(system.f_type);
    if (type == ZFS || type == BCACHEFS) return true;
    if (type == BTRFS) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL) == 0) return true;
    }
    return shares_blocks(fd);
}

#else

// No way of asking is known here: any file may be on a copy-on-write file
// system (APFS, ZFS).
bool overwrite_needs_new_blocks(int) { return true; }

#endif

bool write_in_place(int fd, const char* bytes, std::size_t size)
{
    return lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, bytes, size) &&
           ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
}
