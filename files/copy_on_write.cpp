#include "copy_on_write.h"

#ifdef __linux__
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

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

