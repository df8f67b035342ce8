#include "replacement.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>  // renameat
#include <cstring>

#include "dead_runs.h"
#include "file_identity.h"
#include "named_temporaries.h"
#include "run_signals.h"
#include "write_all.h"

namespace {

Replacement replacements[MAX_REPLACEMENTS];
const char* hidden_prefix = QUORIN_TEMPORARY_PREFIX;

// Installed to run once (SA_RESETHAND) and not to hold its own signal back
// (SA_NODEFER), so that raising it again ends the run by that signal, with
// the status a caller expects of an interrupted program.
extern "C" void on_signal(int number)
{
    remove_temporaries();
    raise(number);
}

// A call the system or the file system does not offer (a flag of renameat2).
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// The name /proc gives the file open as `fd`, for any descriptor.
struct ProcName {
    char text[sizeof "/proc/self/fd/-2147483648"];
};

ProcName proc_name(int fd)
{
    ProcName name;
    std::snprintf(name.text, sizeof name.text, "/proc/self/fd/%d", fd);
    return name;
}

// Gives the unnamed file open as `fd` (Linux O_TMPFILE) the name `name` in
// the folder, through the name /proc gives it.
bool link_unnamed_file(int fd, int folder_fd, const char* name)
{
    return linkat(AT_FDCWD, proc_name(fd).text, folder_fd, name, AT_SYMLINK_FOLLOW) == 0;
}

// Finds a free hidden name in the folder for `make` (which creates or
// links a file under it) and writes it to `name`; `named`, when given, is
// set with the signals held back, for the signal handler.
template <typename Make>
bool take_hidden_name(char (&name)[TEMPORARY_NAME_CAPACITY], volatile sig_atomic_t* named, Make make)
{
    sigset_t saved;
    hold_run_signals(saved);
    const bool made = take_temporary_name(name, hidden_prefix, static_cast<long>(getpid()), make);
    if (named != nullptr) *named = made;
    restore_run_signals(saved);
    return made;
}

// A call on the new file's hidden name that failed with `error`: taken from
// the run when the name is no longer its file, else failed with that errno.
Placed failed_on_hidden_name(const Replacement& replacement, int error)
{
    if (replacement.named != 0 && !name_is_file(replacement.folder_fd, replacement.temporary, replacement.fd))
        return Placed::Taken;
    errno = error;
    return Placed::Failed;
}

// The old file under its hidden name held as live, whichever file the
// rename displaced: the one looked at before, or one another run put there
// since, then held now.
void hold_displaced(Replacement& replacement)
{
    if (replacement.old_fd != -1 && name_is_file(replacement.folder_fd, replacement.temporary, replacement.old_fd))
        return;
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(replacement.folder_fd, replacement.temporary, O_RDONLY | FLAGS);
    if (fd == -1) fd = openat(replacement.folder_fd, replacement.temporary, O_WRONLY | FLAGS);
    if (fd == -1) return;
    hold_as_live(fd, false);
    if (replacement.old_fd != -1) close(replacement.old_fd);
    replacement.old_fd = fd;
}

// The hidden name renamed onto a name that holds nothing, in one step, so
// that the new file never has two names another run could take for a file
// with a second link; where the system cannot refuse to replace by a rename,
// a link refuses it (the hidden name then removed), and a file system with
// neither takes the plain rename. EEXIST: a file is there.
bool rename_onto_nothing(int folder_fd, const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(folder_fd, from, folder_fd, to, RENAME_NOREPLACE) == 0) return true;
    if (!unsupported(errno)) return false;
#endif
    if (linkat(folder_fd, from, folder_fd, to, 0) == 0) {
        unlinkat(folder_fd, from, 0);
        return true;
    }
    if (errno == EEXIST) return false;
    return renameat(folder_fd, from, folder_fd, to) == 0;
}

// Whether the new file open as `fd` has the old one's owner and group, and
// (`with_mode`) its permission bits.
bool same_owner(int fd, const struct stat& old, bool with_mode)
{
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (!with_mode || (now.st_mode & 07777) == (old.st_mode & 07777));
}

// The old file's owner and group on the new one; chown only where they
// differ, as a file system that takes no chown may still have given the
// new file both.
bool take_owner(int fd, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return same_owner(fd, old, false);
}

#ifdef __linux__
// Whether the new file carries every extended attribute of the old one.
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
    char new_label[sizeof old_label];
    const ssize_t old_size = fgetxattr(old_fd, LABEL, old_label, sizeof old_label);
    const ssize_t new_size = fgetxattr(new_fd, LABEL, new_label, sizeof new_label);
    return old_size >= 0 && old_size == new_size &&
           std::memcmp(old_label, new_label, static_cast<std::size_t>(old_size)) == 0;
}
#else
bool same_extended_attributes(int, int) { return true; }
#endif

} // namespace

Replacement* begin_replacements(const char* prefix)
{
    hidden_prefix = prefix;
    for (Replacement& replacement : replacements) replacement = Replacement{-1, -1, -1, false, false, false, 0, {}};
    catch_run_signals(on_signal);
    return replacements;
}

void clear_dead_runs(int folder_fd) { remove_dead_runs_files(folder_fd, hidden_prefix); }

bool rename_would_lose(int folder_fd, const char* last, const struct stat& old)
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
    return faccessat(folder_fd, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

// Unnamed where the system allows it and /proc can later give it a name,
// so that nothing of it is left if the run dies; else under a hidden name.
bool make_new_file(Replacement& replacement, mode_t mode)
{
#ifdef O_TMPFILE
    if (!named_temporaries_only()) {
        replacement.fd = openat(replacement.folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        struct stat info;
        if (replacement.fd != -1 && stat(proc_name(replacement.fd).text, &info) == 0) {
            hold_as_live(replacement.fd, true);
            return true;
        }
        if (replacement.fd != -1) close(replacement.fd);
        replacement.fd = -1;
    }
#endif
    const int folder_fd = replacement.folder_fd;
    int& fd = replacement.fd;
    return take_hidden_name(replacement.temporary, &replacement.named, [folder_fd, &fd, mode](const char* name) {
        fd = create_live_file(folder_fd, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd != -1;
    });
}

void drop_new_file(Replacement& replacement)
{
    const int error = errno;
    close(replacement.fd);
    replacement.fd = -1;
    sigset_t saved;
    hold_run_signals(saved);
    if (replacement.named) unlinkat(replacement.folder_fd, replacement.temporary, 0);
    replacement.named = 0;
    restore_run_signals(saved);
    errno = error;
}

NewText write_new_text(Replacement& replacement, const char* text, std::size_t size, int old_fd,
                       const struct stat* old)
{
    const int fd = replacement.fd;
    if (old != nullptr && (!take_owner(fd, *old) || !same_extended_attributes(old_fd, fd))) return NewText::Unkept;
    if (!write_all(fd, text, size)) return NewText::Failed;
    if (old != nullptr && (fchmod(fd, old->st_mode & 07777) != 0 || !same_owner(fd, *old, true)))
        return NewText::Unkept;
    return fsync(fd) == 0 ? NewText::Written : NewText::Failed;
}

Placed name_new_file(Replacement& replacement)
{
    if (replacement.named != 0)
        return name_is_file(replacement.folder_fd, replacement.temporary, replacement.fd) ? Placed::Done
                                                                                            : Placed::Taken;
    const int folder_fd = replacement.folder_fd;
    const int fd = replacement.fd;
    return take_hidden_name(replacement.temporary, &replacement.named,
                            [folder_fd, fd](const char* name) { return link_unnamed_file(fd, folder_fd, name); })
               ? Placed::Done
               : Placed::Failed;
}

Placed rename_new_file(Replacement& replacement, const char* last)
{
    sigset_t saved;
    hold_run_signals(saved);
    const int folder_fd = replacement.folder_fd;
    Placed placed = Placed::Taken;
    if (replacement.named != 0 && name_is_file(folder_fd, replacement.temporary, replacement.fd)) {
        if (renameat(folder_fd, replacement.temporary, folder_fd, last) == 0) {
            replacement.named = 0;
            placed = Placed::Done;
        } else {
            placed = failed_on_hidden_name(replacement, errno);
        }
    }
    restore_run_signals(saved);
    return placed;
}

Placed exchange_new_file(Replacement& replacement, const char* last)
{
    const Placed named = name_new_file(replacement);
    if (named != Placed::Done) return named;
    const int folder_fd = replacement.folder_fd;
#ifdef RENAME_EXCHANGE
    if (!named_temporaries_only()) {
        if (renameat2(folder_fd, replacement.temporary, folder_fd, last, RENAME_EXCHANGE) == 0) {
            replacement.named = 0;
            replacement.holds_old = true;
            replacement.exchanged = true;
            hold_displaced(replacement);
            return Placed::Done;
        }
        const int error = errno;
        if (error == ENOENT && name_is_file(folder_fd, replacement.temporary, replacement.fd)) return Placed::NameGone;
        if (!unsupported(error)) return failed_on_hidden_name(replacement, error);
    }
#endif
    char old[TEMPORARY_NAME_CAPACITY];
    const bool kept = take_hidden_name(
        old, nullptr, [folder_fd, last](const char* name) { return linkat(folder_fd, last, folder_fd, name, 0) == 0; });
    if (!kept) {
        // A file that another run's rename unlinked while it was linked
        // again is gone as much as one removed.
        if (errno == ENOENT) return Placed::NameGone;
        if (errno != EPERM && errno != EMLINK && !unsupported(errno)) return Placed::Failed;
        return Placed::NoUndo;
    }
    if (renameat(folder_fd, replacement.temporary, folder_fd, last) != 0) {
        const int error = errno;
        unlinkat(folder_fd, old, 0);
        return failed_on_hidden_name(replacement, error);
    }
    replacement.named = 0;
    std::memcpy(replacement.temporary, old, sizeof old);
    replacement.holds_old = true;
    hold_displaced(replacement);
    return Placed::Done;
}

Placed link_new_file(Replacement& replacement, const char* last)
{
    const int folder_fd = replacement.folder_fd;
    if (replacement.named == 0) {
        if (!link_unnamed_file(replacement.fd, folder_fd, last))
            return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
    } else if (!name_is_file(folder_fd, replacement.temporary, replacement.fd)) {
        return Placed::Taken;
    } else if (!rename_onto_nothing(folder_fd, replacement.temporary, last)) {
        return errno == EEXIST ? Placed::NameTaken : failed_on_hidden_name(replacement, errno);
    }
    replacement.named = 0;
    replacement.installed = true;
    return Placed::Done;
}

// Where the names were exchanged, one more exchange undoes it; should
// another run's file have come in between the look and the exchange, a
// third puts that file back.
void put_back_old(Replacement& replacement, const char* last)
{
    const int folder_fd = replacement.folder_fd;
    if (name_is_file(folder_fd, last, replacement.fd)) {
#ifdef RENAME_EXCHANGE
        if (replacement.exchanged &&
            renameat2(folder_fd, replacement.temporary, folder_fd, last, RENAME_EXCHANGE) == 0 &&
            !name_is_file(folder_fd, replacement.temporary, replacement.fd))
            renameat2(folder_fd, replacement.temporary, folder_fd, last, RENAME_EXCHANGE);
#endif
        if (!replacement.exchanged && renameat(folder_fd, replacement.temporary, folder_fd, last) == 0) {
            replacement.holds_old = false;
            return;
        }
    }
    // The hidden name holds this run's new file, or an old file no longer wanted.
    unlinkat(folder_fd, replacement.temporary, 0);
    replacement.holds_old = false;
}

// The name is first moved aside to a hidden one, which takes it whole, and
// what it held is looked at there; a file another run put there in between
// goes back under the name, unless a newer one came meanwhile. Where the
// name cannot be moved aside (a rename that cannot refuse to replace), it
// is removed as it was looked at.
void remove_new_name(const Replacement& replacement, const char* last)
{
    const int folder_fd = replacement.folder_fd;
    if (!name_is_file(folder_fd, last, replacement.fd)) return;
#ifdef RENAME_NOREPLACE
    char aside[TEMPORARY_NAME_CAPACITY];
    const bool moved = take_hidden_name(aside, nullptr, [folder_fd, last](const char* name) {
        return renameat2(folder_fd, last, folder_fd, name, RENAME_NOREPLACE) == 0;
    });
    if (moved) {
        if (name_is_file(folder_fd, aside, replacement.fd) ||
            renameat2(folder_fd, aside, folder_fd, last, RENAME_NOREPLACE) != 0)
            unlinkat(folder_fd, aside, 0);
        return;
    }
    if (errno == ENOENT) return;  // gone meanwhile
#endif
    unlinkat(folder_fd, last, 0);
}

void let_old_file_go(Replacement& replacement)
{
    if (replacement.holds_old) unlinkat(replacement.folder_fd, replacement.temporary, 0);
    replacement.holds_old = false;
}

void remove_temporaries()
{
    for (Replacement& replacement : replacements)
        if (replacement.named) {
            unlinkat(replacement.folder_fd, replacement.temporary, 0);
            replacement.named = 0;
        }
}

void end_replacement(Replacement& replacement)
{
    if (replacement.fd != -1) close(replacement.fd);
    if (replacement.old_fd != -1) close(replacement.old_fd);
    replacement.fd = -1;
    replacement.old_fd = -1;
}
