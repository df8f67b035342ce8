#include "export_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "copy_on_write.h"
#include "dead_runs.h"
#include "file_identity.h"
#include "folder.h"
#include "in_place_file.h"
#include "replacement.h"
#include "run_signals.h"
#include "write_all.h"

namespace {

// The system's reason for the fault write_exports returns (an errno value),
// 0 where there is none or the fault's own words say why (TemporaryTaken,
// CopyOnWrite): set where the fault is found, before anything else can
// change errno.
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

// One output being written: how, and the replacement (replacement.h) that
// puts its new file in place, the engine's own for the signal handler.
struct Slot {
    Way way;
    int fd;         // Stream: the device or standard output; Overwrite: the old file
    bool deferred;  // Replace: renamed last, as nothing could undo it
    Replacement* file;
};
Slot slots[MAX_OUTPUTS];
static_assert(MAX_OUTPUTS <= MAX_REPLACEMENTS, "a replacement for each output");

// A fault the system gave a reason for: that reason says it all, a refusal
// ("Permission denied", "Read-only file system") as much as any other.
ExportFault fault_of(int error) { return failure(ExportFault::CantWrite, error); }

// A new export file's mode before the umask, as cp gives one; one that
// replaces an old file takes the old file's mode after its text is
// written (REPLACING_MODE until then).
constexpr mode_t NEW_FILE_MODE = 0666;

// A step of the engine's that did not put the new file in place.
ExportFault fault_of(Placed placed)
{
    return placed == Placed::Taken ? ExportFault::TemporaryTaken : fault_of(errno);
}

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
    slot.file->folder_fd = open_folder_of(target.path);
    return slot.file->folder_fd == -1 ? fault_of(errno) : ExportFault::None;
}

// What a file export needs before anything is replaced: its new text in a
// flushed file of its own with the old file's owner, group, permission bits
// and extended attributes, the old file held as live; or, where a rename
// would lose what the old file is (or those cannot all be had), the old
// file open for writing in place, with room for the text, where an
// overwrite takes no new blocks.
ExportFault prepare_file(const ExportTarget& target, const ExportText& text, Slot& slot)
{
    Replacement& file = *slot.file;
    struct stat old;
    if (fstatat(file.folder_fd, target.last, &old, 0) != 0) {
        if (errno != ENOENT) return fault_of(errno);
        slot.way = Way::Create;
        if (!make_new_file(file, NEW_FILE_MODE)) return fault_of(errno);
        return write_new_text(file, text.bytes, text.size, -1, nullptr) == NewText::Written
                   ? ExportFault::None
                   : failure(ExportFault::CantWrite, errno);
    }
    // As cp refuses it: a file the user may not open for writing (for root,
    // one on a read-only file system, immutable or append-only).
    const int old_fd = openat(file.folder_fd, target.last, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (old_fd == -1) return fault_of(errno);
    if (fstat(old_fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        // Another kind of file since it was looked at: no reason of the
        // system's to give.
        close(old_fd);
        return failure(ExportFault::CantWrite, 0);
    }
    if (!rename_would_lose(file.folder_fd, target.last, old) && make_new_file(file, REPLACING_MODE)) {
        const NewText written = write_new_text(file, text.bytes, text.size, old_fd, &old);
        if (written == NewText::Written) {
            slot.way = Way::Replace;
            file.old_fd = old_fd;
            hold_as_live(old_fd, false);
            return ExportFault::None;
        }
        const int error = errno;
        drop_new_file(file);
        if (written == NewText::Failed) {
            close(old_fd);
            return failure(ExportFault::CantWrite, error);
        }
    }
    slot.way = Way::Overwrite;
    slot.fd = old_fd;
    if (overwrite_needs_new_blocks(old_fd)) return ExportFault::CopyOnWrite;
    return reserve_room(old_fd, text.size) ? ExportFault::None : failure(ExportFault::CantWrite, errno);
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
        const Placed placed = slot.way == Way::Create ? link_new_file(*slot.file, target.last)
                                                      : exchange_new_file(*slot.file, target.last);
        switch (placed) {
        case Placed::Done: return ExportFault::None;
        case Placed::NoUndo: slot.deferred = true; return ExportFault::None;
        case Placed::Failed:
        case Placed::Taken: return fault_of(placed);
        case Placed::NameTaken: slot.way = Way::Replace; break;
        case Placed::NameGone: slot.way = Way::Create; break;
        }
    }
    return failure(ExportFault::CantWrite, EAGAIN);
}

// Each folder that took a new name flushed once, so that the names outlast
// a power cut: `deferred` picks the folders of the plain renames made last,
// else those of every other rename and link.
ExportFault flush_folders(int count, bool deferred, int& failed)
{
    const auto renamed = [deferred](const Slot& slot) {
        return deferred ? slot.deferred : slot.file->installed || slot.file->holds_old;
    };
    for (int i = 0; i < count; ++i) {
        const Replacement& file = *slots[i].file;
        if (!renamed(slots[i])) continue;
        bool flushed_before = false;
        for (int j = 0; j < i && !flushed_before; ++j)
            flushed_before = renamed(slots[j]) &&
                             same_file(descriptor_id(slots[j].file->folder_fd), descriptor_id(file.folder_fd));
        failed = i;
        if (!flushed_before && !flush_folder(file.folder_fd, file.fd)) return failure(ExportFault::CantWrite, errno);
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
        if (!slots[i].deferred) continue;
        const Placed placed = rename_new_file(*slots[i].file, targets[i].last);
        if (placed != Placed::Done) return fault_of(placed);
    }
    return flush_folders(count, true, failed);
}

// Puts back what the renames changed, as far as it is still this run's:
// every old file under its name again, every new name removed, every
// temporary file gone.
void undo_renames(const ExportTarget* targets, int count)
{
    for (int i = 0; i < count; ++i) {
        Replacement& file = *slots[i].file;
        if (file.holds_old) put_back_old(file, targets[i].last);
        if (file.installed) remove_new_name(file, targets[i].last);
        file.installed = false;
    }
    remove_temporaries();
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
        for (int i = 0; i < count; ++i) let_old_file_go(*slots[i].file);
        return ExportFault::None;
    }
    undo_renames(targets, count);
    restore_run_signals(saved);  // the signal that came ends the run here
    return interrupted ? failure(ExportFault::CantWrite, EINTR) : fault;
}

// Where a text written to the regular file open as `fd` begins: at the
// file's end where every write goes there (O_APPEND, as `>>` opens a file,
// whose offset stays 0 until the first write) or its flags are unknown, so
// that a cut back never takes what was there before; else at the offset.
off_t text_start(int fd, const struct stat& info)
{
    return (fcntl(fd, F_GETFL) & O_APPEND) != 0 ? info.st_size : lseek(fd, 0, SEEK_CUR);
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
    const off_t start = target.kind == TargetKind::InPlace ? 0 : text_start(slot.fd, info);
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
    Replacement* files = begin_replacements(INSPECT_TEMPORARY_PREFIX);
    for (int i = 0; i < MAX_OUTPUTS; ++i) slots[i] = Slot{Way::Stream, -1, false, &files[i]};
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
        if (targets[i].kind == TargetKind::Replace) clear_dead_runs(slots[i].file->folder_fd);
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
        // The run's own descriptors only: standard output stays open.
        if (slots[i].fd != -1 && slots[i].fd != STDOUT_FILENO) close(slots[i].fd);
        end_replacement(*slots[i].file);
        if (slots[i].file->folder_fd != -1) close(slots[i].file->folder_fd);
    }
    error = fault_error;
    return fault;
}
