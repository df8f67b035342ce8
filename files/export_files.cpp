#include "export_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "copy_on_write.h"
#include "dead_runs.h"
#include "file_identity.h"
#include "folder.h"
#include "in_place_file.h"
#include "link_target.h"
#include "named_temporaries.h"
#include "run_signals.h"
#include "temporary_name.h"
#include "write_all.h"

namespace {

// The system's reason for the fault write_exports returns (an errno value),
// 0 where there is none: set where the fault is found, before anything
// else can change errno.
int fault_error = 0;

// A fault with its reason.
ExportFault failure(ExportFault fault, int error)
{
    fault_error = error;
    return fault;
}

// How an output gets its new text.
enum class Way {
    Stream,     // standard output, a device, FIFO or socket: written in place before anything is replaced
    Create,     // no file there yet: the new file is linked in under the name
    Replace,    // the new file takes the old one's place by a rename
    Overwrite,  // the old file itself is written, as cp writes it, after every rename
};

// One output being written. The signal handler reads `named` and
// `temporary`, so both change only with the handled signals blocked.
struct Slot {
    Way way;
    int fd;          // what is written: the device, standard output, the new file, or the old one
    int folder_fd;   // Create, Replace, Overwrite: the folder
    int old_fd;      // Replace: the file the new one displaces, held as live while a hidden name keeps it
    bool installed;  // Create: the name holds the new file
    bool holds_old;  // Replace: the name holds the new file and `temporary` the old one
    bool exchanged;  // Replace: by an exchange of the two names, which one more exchange undoes
    bool deferred;   // Replace: renamed last, as nothing could undo it
    volatile sig_atomic_t named;  // `temporary` names the new file, ours to remove
    char temporary[TEMPORARY_NAME_CAPACITY];
};
Slot slots[MAX_OUTPUTS];

void remove_temporaries()
{
    for (Slot& slot : slots)
        if (slot.named) {
            unlinkat(slot.folder_fd, slot.temporary, 0);
            slot.named = 0;
        }
}

// Installed to run once (SA_RESETHAND) and not to hold its own signal back
// (SA_NODEFER), so that raising it again ends the run by that signal, with
// the status a caller expects of an interrupted program.
extern "C" void on_signal(int number)
{
    remove_temporaries();
    raise(number);
}

ExportFault fault_of(int error)
{
    return failure(error == EACCES || error == EPERM || error == EROFS ? ExportFault::PermissionDenied
                                                                        : ExportFault::CantWrite,
                   error);
}

// A call the system or the file system does not offer (a flag of renameat2).
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

int open_socket(const char* name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(name) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(address.sun_path, name);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd != -1 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A device, FIFO or socket, opened without waiting: a FIFO with no reader
// fails at once (ENXIO) instead of blocking until one comes.
ExportFault open_in_place(const ExportTarget& target, Slot& slot)
{
    if (target.is_socket) {
        slot.fd = open_socket(target.name);
        return slot.fd == -1 ? failure(ExportFault::CantWrite, errno) : ExportFault::None;
    }
    slot.fd = open(target.name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (slot.fd == -1) return errno == ENXIO ? failure(ExportFault::NoReader, ENXIO) : fault_of(errno);
    const int flags = fcntl(slot.fd, F_GETFL);
    if (flags == -1 || fcntl(slot.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failure(ExportFault::CantWrite, errno);
    return ExportFault::None;
}

// The folder a file export goes to, open only to name files in it: no
// right to read it is needed, as cp needs none (a folder of mode 333).
ExportFault open_export_folder(const ExportTarget& target, Slot& slot)
{
    char* folder = folder_of(target.path);
    if (folder == nullptr) return failure(ExportFault::CantWrite, ENOMEM);
    slot.folder_fd = ::open_folder(folder);
    const int error = errno;
    std::free(folder);
    return slot.folder_fd == -1 ? fault_of(error) : ExportFault::None;
}

// Finds a free hidden name in the folder for `make` (which creates or
// links a file under it) and writes it to `name`; `named`, when given, is
// set with the signals held back, for the signal handler.
template <typename Make>
bool take_hidden_name(char (&name)[TEMPORARY_NAME_CAPACITY], volatile sig_atomic_t* named, Make make)
{
    sigset_t saved;
    hold_run_signals(saved);
    const bool made = take_temporary_name(name, INSPECT_TEMPORARY_PREFIX, static_cast<long>(getpid()), make);
    if (named != nullptr) *named = made;
    restore_run_signals(saved);
    return made;
}

bool link_unnamed(const Slot& slot, const char* name)
{
    return link_unnamed_file(slot.fd, slot.folder_fd, name);
}

// A file of its own for the new text, in the folder, held as live before
// it has a name (dead_runs.h): unnamed where the system allows it and /proc
// can later give it a name (nothing of it is left if the run dies), else
// under a hidden name.
bool open_new_file(Slot& slot)
{
#ifdef O_TMPFILE
    if (!named_temporaries_only()) {
        slot.fd = openat(slot.folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        struct stat info;
        if (slot.fd != -1 && stat(proc_name(slot.fd).text, &info) == 0) {
            hold_as_live(slot.fd, true);
            return true;
        }
        if (slot.fd != -1) close(slot.fd);
        slot.fd = -1;
    }
#endif
    const int folder_fd = slot.folder_fd;
    int& fd = slot.fd;
    return take_hidden_name(slot.temporary, &slot.named, [folder_fd, &fd](const char* name) {
        fd = create_live_file(folder_fd, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd != -1;
    });
}

void drop_new_file(Slot& slot)
{
    close(slot.fd);
    slot.fd = -1;
    sigset_t saved;
    hold_run_signals(saved);
    if (slot.named) unlinkat(slot.folder_fd, slot.temporary, 0);
    slot.named = 0;
    restore_run_signals(saved);
}

bool flushed_file(const Slot& slot, const ExportText& text)
{
    return write_all(slot.fd, text.bytes, text.size) && fsync(slot.fd) == 0;
}

// What a file export needs before anything is replaced: its new text in a
// flushed file of its own with the old file's owner, group, permission bits
// and extended attributes, the old file held as live; or, where a rename
// would lose what the old file is (or those cannot all be had), the old
// file open for writing in place, with room for the text, where an
// overwrite takes no new blocks.
ExportFault prepare_file(const ExportTarget& target, const ExportText& text, Slot& slot)
{
    struct stat old;
    if (fstatat(slot.folder_fd, target.last, &old, 0) != 0) {
        if (errno != ENOENT) return fault_of(errno);
        slot.way = Way::Create;
        if (!open_new_file(slot)) return fault_of(errno);
        return flushed_file(slot, text) ? ExportFault::None : failure(ExportFault::CantWrite, errno);
    }
    // As cp refuses it: a file the user may not open for writing (for root,
    // one on a read-only file system, immutable or append-only).
    const int old_fd = openat(slot.folder_fd, target.last, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (old_fd == -1) return fault_of(errno);
    if (fstat(old_fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        // Another kind of file since it was looked at: no reason of the
        // system's to give.
        close(old_fd);
        return failure(ExportFault::CantWrite, 0);
    }
    char* folder = folder_of(target.path);
    const bool in_place = folder == nullptr || rename_would_lose(folder, slot.folder_fd, target.last, old);
    std::free(folder);
    if (!in_place && open_new_file(slot)) {
        // The owner and the attributes first: before the text, so that none
        // is written for nothing, and before the mode, as chown clears the
        // set-user-ID and set-group-ID bits.
        if (fchown(slot.fd, old.st_uid, old.st_gid) != 0 || !same_owner(slot.fd, old, false) ||
            !same_extended_attributes(old_fd, slot.fd)) {
            drop_new_file(slot);
        } else {
            const bool written = write_all(slot.fd, text.bytes, text.size);
            const int write_error = errno;
            if (written && fchmod(slot.fd, old.st_mode & 07777) == 0 && same_owner(slot.fd, old, true)) {
                slot.way = Way::Replace;
                slot.old_fd = old_fd;
                hold_as_live(old_fd, false);
                return fsync(slot.fd) == 0 ? ExportFault::None : failure(ExportFault::CantWrite, errno);
            }
            drop_new_file(slot);
            if (!written) {
                close(old_fd);
                return failure(ExportFault::CantWrite, write_error);
            }
        }
    }
    slot.way = Way::Overwrite;
    slot.fd = old_fd;
    if (overwrite_needs_new_blocks(old_fd)) return failure(ExportFault::CopyOnWrite, 0);
    return reserve_room(old_fd, text.size) ? ExportFault::None : failure(ExportFault::CantWrite, errno);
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

// A call on the new file's hidden name that failed: taken from the run
// when the name is no longer its file, else the system's reason.
ExportFault fault_on_hidden_name(const Slot& slot, int error)
{
    if (slot.named != 0 && !name_is_file(slot.folder_fd, slot.temporary, slot.fd))
        return failure(ExportFault::TemporaryTaken, 0);
    return fault_of(error);
}

// The old file under its hidden name held as live, whichever file the
// rename displaced: the one looked at before, or one another run put there
// since, then held now.
void hold_displaced(Slot& slot)
{
    if (slot.old_fd != -1 && name_is_file(slot.folder_fd, slot.temporary, slot.old_fd)) return;
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(slot.folder_fd, slot.temporary, O_RDONLY | FLAGS);
    if (fd == -1) fd = openat(slot.folder_fd, slot.temporary, O_WRONLY | FLAGS);
    if (fd == -1) return;
    hold_as_live(fd, false);
    if (slot.old_fd != -1) close(slot.old_fd);
    slot.old_fd = fd;
}

// How one attempt to put a new file under the target's name came out.
enum class Step {
    Done,
    Failed,     // a fault, set
    NameTaken,  // a file came under the name since it was looked at: replace it
    NameGone,   // the file under the name went (or was replaced) since: make the name anew
};

// The fault of the last attempt that failed.
ExportFault step_fault = ExportFault::None;

Step failed(ExportFault fault)
{
    step_fault = fault;
    return Step::Failed;
}

// Replace: the new file under the target's name and the old one under a
// hidden name, so that one rename undoes it: the two names exchanged where
// the system can, else a second link to the old file made before the
// rename. Where it can do neither (a file system without links), the plain
// rename, which nothing undoes, waits for the end.
Step swap_in(const ExportTarget& target, Slot& slot)
{
    if (slot.named == 0) {
        if (!take_hidden_name(slot.temporary, &slot.named, [&slot](const char* name) { return link_unnamed(slot, name); }))
            return failed(fault_of(errno));
    } else if (!name_is_file(slot.folder_fd, slot.temporary, slot.fd)) {
        return failed(failure(ExportFault::TemporaryTaken, 0));
    }
#ifdef RENAME_EXCHANGE
    if (!named_temporaries_only()) {
        if (renameat2(slot.folder_fd, slot.temporary, slot.folder_fd, target.last, RENAME_EXCHANGE) == 0) {
            slot.named = 0;
            slot.holds_old = true;
            slot.exchanged = true;
            hold_displaced(slot);
            return Step::Done;
        }
        const int error = errno;
        if (error == ENOENT && name_is_file(slot.folder_fd, slot.temporary, slot.fd)) return Step::NameGone;
        if (!unsupported(error)) return failed(fault_on_hidden_name(slot, error));
    }
#endif
    char old[TEMPORARY_NAME_CAPACITY];
    const int folder_fd = slot.folder_fd;
    const char* last = target.last;
    const bool kept = take_hidden_name(old, nullptr, [folder_fd, last](const char* name) {
        return linkat(folder_fd, last, folder_fd, name, 0) == 0;
    });
    if (!kept) {
        // A file that another run's rename unlinked while it was linked
        // again is gone as much as one removed.
        if (errno == ENOENT) return Step::NameGone;
        if (errno != EPERM && errno != EMLINK && !unsupported(errno)) return failed(fault_of(errno));
        slot.deferred = true;
        return Step::Done;
    }
    if (renameat(folder_fd, slot.temporary, folder_fd, last) != 0) {
        const int error = errno;
        unlinkat(folder_fd, old, 0);
        return failed(fault_on_hidden_name(slot, error));
    }
    slot.named = 0;
    std::memcpy(slot.temporary, old, sizeof old);
    slot.holds_old = true;
    hold_displaced(slot);
    return Step::Done;
}

// Create: the new file under the target's name, undone by removing the
// name. A link never lands on a file that came there meanwhile.
Step link_in(const ExportTarget& target, Slot& slot)
{
    if (slot.named == 0) {
        if (!link_unnamed(slot, target.last)) return errno == EEXIST ? Step::NameTaken : failed(fault_of(errno));
    } else if (!name_is_file(slot.folder_fd, slot.temporary, slot.fd)) {
        return failed(failure(ExportFault::TemporaryTaken, 0));
    } else if (!rename_onto_nothing(slot.folder_fd, slot.temporary, target.last)) {
        return errno == EEXIST ? Step::NameTaken : failed(fault_on_hidden_name(slot, errno));
    }
    slot.named = 0;
    slot.installed = true;
    return Step::Done;
}

// The new file under the target's name, made or replacing what is there.
// Runs that put files under one name at once each find the name as another
// left it a moment before: a file where there was none is replaced as an
// old one, a file gone is made anew, so that every run succeeds and the
// last to put its file there wins.
ExportFault put_new_file(const ExportTarget& target, Slot& slot)
{
    constexpr int ATTEMPTS = 100;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        switch (slot.way == Way::Create ? link_in(target, slot) : swap_in(target, slot)) {
        case Step::Done: return ExportFault::None;
        case Step::Failed: return step_fault;
        case Step::NameTaken: slot.way = Way::Replace; break;
        case Step::NameGone: slot.way = Way::Create; break;
        }
    }
    return failure(ExportFault::CantWrite, EAGAIN);
}

// Each folder that took a new name flushed once, so that the names outlast
// a power cut: `deferred` picks the folders of the plain renames made last,
// else those of every other rename and link.
ExportFault flush_folders(int count, bool deferred, int& failed)
{
    for (int i = 0; i < count; ++i) {
        const Slot& slot = slots[i];
        const bool renamed = deferred ? slot.deferred : slot.installed || slot.holds_old;
        if (!renamed) continue;
        bool flushed_before = false;
        for (int j = 0; j < i && !flushed_before; ++j) {
            const bool other = deferred ? slots[j].deferred : slots[j].installed || slots[j].holds_old;
            flushed_before = other && same_file(descriptor_id(slots[j].folder_fd), descriptor_id(slot.folder_fd));
        }
        failed = i;
        if (!flushed_before && !flush_folder(slot.folder_fd, slot.fd)) return failure(ExportFault::CantWrite, errno);
    }
    return ExportFault::None;
}

// The steps that nothing undoes, after all those that can be undone: the
// writes in place, then any plain rename, its folder flushed.
ExportFault take_last_steps(const ExportTarget* targets, const ExportText* texts, int count, int& failed)
{
    for (int i = 0; i < count; ++i) {
        failed = i;
        if (slots[i].way == Way::Overwrite && !write_in_place(slots[i].fd, texts[i].bytes, texts[i].size))
            return failure(ExportFault::CantWrite, errno);
    }
    for (int i = 0; i < count; ++i) {
        failed = i;
        Slot& slot = slots[i];
        if (!slot.deferred) continue;
        if (!name_is_file(slot.folder_fd, slot.temporary, slot.fd)) return failure(ExportFault::TemporaryTaken, 0);
        if (renameat(slot.folder_fd, slot.temporary, slot.folder_fd, targets[i].last) != 0)
            return fault_on_hidden_name(slot, errno);
        slot.named = 0;
    }
    return flush_folders(count, true, failed);
}

// Puts the old file back under the target's name, only while the name
// still holds this run's new file: one that another run put there since
// stays, and the old file goes. Where the names were exchanged, one more
// exchange undoes it; should another run's file have come in between the
// look and the exchange, a third puts that file back.
void put_back_old(const ExportTarget& target, Slot& slot)
{
    const int folder_fd = slot.folder_fd;
    if (name_is_file(folder_fd, target.last, slot.fd)) {
#ifdef RENAME_EXCHANGE
        if (slot.exchanged &&
            renameat2(folder_fd, slot.temporary, folder_fd, target.last, RENAME_EXCHANGE) == 0 &&
            !name_is_file(folder_fd, slot.temporary, slot.fd))
            renameat2(folder_fd, slot.temporary, folder_fd, target.last, RENAME_EXCHANGE);
#endif
        if (!slot.exchanged && renameat(folder_fd, slot.temporary, folder_fd, target.last) == 0) {
            slot.holds_old = false;
            return;
        }
    }
    // The hidden name holds this run's new file, or an old file no longer wanted.
    unlinkat(folder_fd, slot.temporary, 0);
    slot.holds_old = false;
}

// Removes the name this run made for a new file, only while it still holds
// that file: the name is first moved aside to a hidden one, which takes it
// whole, and what it held is looked at there; a file another run put there
// in between goes back under the name, unless a newer one came meanwhile.
// Where the name cannot be moved aside (a rename that cannot refuse to
// replace), it is removed as it was looked at.
void remove_new_name(const ExportTarget& target, const Slot& slot)
{
    const int folder_fd = slot.folder_fd;
    if (!name_is_file(folder_fd, target.last, slot.fd)) return;
#ifdef RENAME_NOREPLACE
    char aside[TEMPORARY_NAME_CAPACITY];
    const char* last = target.last;
    const bool moved = take_hidden_name(aside, nullptr, [folder_fd, last](const char* name) {
        return renameat2(folder_fd, last, folder_fd, name, RENAME_NOREPLACE) == 0;
    });
    if (moved) {
        if (name_is_file(folder_fd, aside, slot.fd) ||
            renameat2(folder_fd, aside, folder_fd, last, RENAME_NOREPLACE) != 0)
            unlinkat(folder_fd, aside, 0);
        return;
    }
    if (errno == ENOENT) return;  // gone meanwhile
#endif
    unlinkat(folder_fd, target.last, 0);
}

// Puts back what the renames changed, as far as it is still this run's:
// every old file under its name again, every new name removed, every
// temporary file gone.
void undo_renames(const ExportTarget* targets, int count)
{
    for (int i = 0; i < count; ++i) {
        Slot& slot = slots[i];
        if (slot.holds_old) put_back_old(targets[i], slot);
        if (slot.installed) remove_new_name(targets[i], slot);
        slot.installed = false;
    }
    remove_temporaries();
}

// Once every file is in place and its folder flushed: the old files let go.
void let_old_files_go()
{
    for (Slot& slot : slots) {
        if (slot.holds_old) unlinkat(slot.folder_fd, slot.temporary, 0);
        slot.holds_old = false;
    }
}

// Every replacement made with the handled signals held back, so that no
// handler runs between the first and the last, and every folder flushed;
// one that came meanwhile, or a fault, undoes them all. Past that point the
// run's work is done and the signals stay held.
ExportFault replace_files(const ExportTarget* targets, const ExportText* texts, int count, int& failed)
{
    sigset_t saved;
    hold_run_signals(saved);
    ExportFault fault = ExportFault::None;
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (slots[i].way == Way::Create || slots[i].way == Way::Replace) fault = put_new_file(targets[i], slots[i]);
    }
    if (fault == ExportFault::None) fault = flush_folders(count, false, failed);
    const bool interrupted = fault == ExportFault::None && run_signal_pending();
    if (fault == ExportFault::None && !interrupted) fault = take_last_steps(targets, texts, count, failed);
    if (fault == ExportFault::None && !interrupted) {
        let_old_files_go();
        return ExportFault::None;
    }
    undo_renames(targets, count);
    restore_run_signals(saved);  // the signal that came ends the run here
    return interrupted ? failure(ExportFault::CantWrite, EINTR) : fault;
}

// Standard output, a device, FIFO or socket, written before anything is
// replaced. A regular file there (standard output sent to one, or a file
// reached through /proc, which is written from its start as it would be
// opened for writing) is written with the handled signals held back, and
// cut back to where the write began should it fail part way, so that no
// signal leaves part of a text in it; anything else may wait on a reader,
// and a signal still ends that wait.
ExportFault write_stream(const ExportTarget& target, const ExportText& text, const Slot& slot)
{
    struct stat info;
    if (fstat(slot.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return write_all(slot.fd, text.bytes, text.size) ? ExportFault::None : failure(ExportFault::CantWrite, errno);
    sigset_t saved;
    hold_run_signals(saved);
    const off_t start = target.kind == TargetKind::InPlace ? 0 : lseek(slot.fd, 0, SEEK_CUR);
    const bool written = (target.kind != TargetKind::InPlace || ftruncate(slot.fd, 0) == 0) &&
                         write_all(slot.fd, text.bytes, text.size);
    const int error = errno;
    if (!written && start >= 0 && ftruncate(slot.fd, start) == 0 && target.kind != TargetKind::InPlace)
        lseek(slot.fd, start, SEEK_SET);
    restore_run_signals(saved);
    return written ? ExportFault::None : failure(ExportFault::CantWrite, error);
}

} // namespace

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed, int& error)
{
    fault_error = 0;
    for (Slot& slot : slots) slot = Slot{Way::Stream, -1, -1, -1, false, false, false, false, 0, {}};
    catch_run_signals(on_signal);
    ExportFault fault = ExportFault::None;
    // Every device opened, and every file's folder, before anything is
    // written; each folder rid of what dead runs left there before this run
    // makes a file of its own in any of them.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::StandardOutput) slots[i].fd = STDOUT_FILENO;
        if (targets[i].kind == TargetKind::InPlace) fault = open_in_place(targets[i], slots[i]);
        if (targets[i].kind == TargetKind::Replace) fault = open_export_folder(targets[i], slots[i]);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i)
        if (targets[i].kind == TargetKind::Replace) remove_dead_runs_files(slots[i].folder_fd, INSPECT_TEMPORARY_PREFIX);
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = prepare_file(targets[i], texts[i], slots[i]);
    }
    // Standard output and the devices, before anything is replaced: one
    // that fails, or a signal meanwhile (SIGPIPE), leaves every file as it was.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind != TargetKind::Replace) fault = write_stream(targets[i], texts[i], slots[i]);
    }
    if (fault == ExportFault::None) fault = replace_files(targets, texts, count, failed);
    else remove_temporaries();
    for (int i = 0; i < count; ++i) {
        // The run's own descriptors only: the standard ones stay open, and
        // every one it opens comes after them.
        if (slots[i].fd > STDERR_FILENO) close(slots[i].fd);
        if (slots[i].old_fd != -1) close(slots[i].old_fd);
        if (slots[i].folder_fd != -1) close(slots[i].folder_fd);
    }
    error = fault_error;
    return fault;
}
