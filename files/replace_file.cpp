#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dead_runs.h"
#include "folder.h"
#include "hidden_name.h"
#include "in_place_file.h"
#include "link_target.h"
#include "named_temporaries.h"
#include "temporary_name.h"
#include "write_all.h"

namespace {

struct Temporary {
    int fd;
    bool named;
};

// Unnamed where the system and the file system allow it, so that nothing
// is left if the run is killed before the rename; else under a hidden name.
// Held as live either way before it has a name.
Temporary make_temporary(int folder_fd)
{
#ifdef O_TMPFILE
    // Without /proc the unnamed file could not be given a name.
    if (!named_temporaries_only() && access("/proc/self/fd", X_OK) == 0) {
        const int fd = openat(folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd != -1) {
            hold_as_live(fd, true);
            return Temporary{fd, false};
        }
    }
#endif
    return Temporary{create_hidden_file(folder_fd), true};
}

// The old file's owner, group and permission bits on the new one; false
// when they cannot all be given, as the new file itself says afterwards (a
// file system may answer a chown with success and give nothing). chown
// first: it clears the set-user-ID and set-group-ID bits.
bool take_attributes(int new_fd, const struct stat& old, int old_fd)
{
    struct stat now;
    if (fstat(new_fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(new_fd, old.st_uid, old.st_gid) != 0)
        return false;
    return fchmod(new_fd, old.st_mode & 07777) == 0 && same_owner(new_fd, old, true) &&
           same_extended_attributes(old_fd, new_fd);
}

// The flushed temporary, named, renamed onto `last` and the folder flushed
// after it. A folder that fails its flush leaves the new file there emptied,
// as every failure leaves the output.
Replacement put_in_place(int folder_fd, int fd, const char* last)
{
    switch (rename_hidden_name(fd, last)) {
    case HiddenRename::Renamed: break;
    case HiddenRename::Failed: return Replacement::InPlace;
    case HiddenRename::Taken: return Replacement::Taken;
    }
    if (flush_folder(folder_fd, fd)) return Replacement::Replaced;
    if (ftruncate(fd, 0) == 0) fsync(fd);
    return Replacement::Failed;
}

Replacement replace_in(int folder_fd, const char* last, int fd, const char* text, std::size_t size)
{
    struct stat old;
    struct stat there;
    if (fstat(fd, &old) != 0 || old.st_nlink > 1) return Replacement::InPlace;
    // Another run may have put its file there since: any regular file there
    // is replaced; anything else (the name now a folder, gone) is left be.
    if (fstatat(folder_fd, last, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_dev != old.st_dev)
        return Replacement::InPlace;
    const Temporary temporary = make_temporary(folder_fd);
    if (temporary.fd == -1) return Replacement::InPlace;
    Replacement result = Replacement::InPlace;
    if (take_attributes(temporary.fd, old, fd)) {
        if (!write_all(temporary.fd, text, size) || fsync(temporary.fd) != 0)
            result = Replacement::Failed;
        else if (temporary.named || link_hidden_name(folder_fd, temporary.fd))
            result = put_in_place(folder_fd, temporary.fd, last);
    }
    remove_hidden_name();
    close(temporary.fd);
    return result;
}

// The name `name` leads to once every symbolic link at its end is followed,
// malloc'd: the file is replaced there, and the links stay. nullptr when the
// file must be written where it is instead: a link that /proc makes for an
// open file, whose text is no name to replace, a link that cannot be read,
// too many links, or no memory.
char* followed_name(const char* name)
{
    char* path = nullptr;
    int links = 0;
    if (follow_links(name, path, links) == LinkEnd::Name) return path;
    std::free(path);
    return nullptr;
}

} // namespace

Replacement replace_file(const char* name, int fd, const char* text, std::size_t size)
{
    char* path = followed_name(name);
    if (path == nullptr) return Replacement::InPlace;
    const std::size_t folder = folder_length(path);
    int folder_fd = -1;
    if (folder == 0) {
        folder_fd = open_folder(".");
    } else {
        // The folder part alone, its last '/' kept: "/" stays a name.
        const char kept = path[folder];
        path[folder] = '\0';
        folder_fd = open_folder(path);
        path[folder] = kept;
    }
    Replacement result = Replacement::InPlace;
    if (folder_fd != -1) {
        remove_dead_runs_files(folder_fd, QUORIN_TEMPORARY_PREFIX);
        result = replace_in(folder_fd, path + folder, fd, text, size);
        close(folder_fd);
    }
    std::free(path);
    return result;
}
