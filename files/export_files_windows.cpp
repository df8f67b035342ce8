#include "export_files.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "file_identity.h"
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

// One output being written; the signal handler reads `temporary` and `live`.
struct Slot {
    int fd;
    char* temporary;  // Replace: the new file's full name, while it exists (malloc'd)
    char* kept;       // Replace over an old file: a second link to it, for the undo (malloc'd)
    volatile bool live;  // `temporary` names a file of this run's, to remove
    bool existed;        // Replace: a file was under the name
    bool has_kept;       // `kept` names the old file
    bool replaced;       // the new file is under the target's name
    bool deferred;       // replaced last, as nothing could undo it (no second link)
    FileId made;         // Replace: the new file, to know it again under the target's name
};
Slot slots[MAX_OUTPUTS];

// A signal that comes while the files are replaced waits for the end of
// the replacements, which it then undoes: Windows has no way to hold one
// back, so the handler only notes it.
volatile bool replacing = false;
volatile sig_atomic_t pending = 0;

void remove_temporaries()
{
    for (Slot& slot : slots)
        if (slot.live) {
            DeleteFileA(slot.temporary);
            slot.live = false;
        }
}

extern "C" void on_signal(int number)
{
    if (replacing) {
        pending = number;
        std::signal(number, on_signal);
        return;
    }
    remove_temporaries();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void catch_signals()
{
    for (int number : {SIGINT, SIGTERM, SIGBREAK}) std::signal(number, on_signal);
}

// The errno value nearest a Windows error, for its message.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    default: return EIO;
    }
}

ExportFault fault_of(DWORD error)
{
    const int code = errno_of(error);
    return failure(code == EACCES ? ExportFault::PermissionDenied : ExportFault::CantWrite, code);
}

// A free hidden name (temporary_name.h) beside the target, for `make`
// (which makes a file under the full name it is given, false with errno
// when it cannot), malloc'd into `full`.
template <typename Make>
bool take_hidden_name(const ExportTarget& target, char*& full, Make make)
{
    const std::size_t folder = static_cast<std::size_t>(target.last - target.path);
    full = static_cast<char*>(std::malloc(folder + TEMPORARY_NAME_CAPACITY));
    if (full == nullptr) {
        errno = ENOMEM;
        return false;
    }
    std::memcpy(full, target.path, folder);
    char name[TEMPORARY_NAME_CAPACITY];
    char* const into = full;
    return take_temporary_name(name, INSPECT_TEMPORARY_PREFIX, _getpid(), [into, folder, &make](const char* taken) {
        std::memcpy(into + folder, taken, std::strlen(taken) + 1);
        return make(static_cast<const char*>(into));
    });
}

// Before any text is written: a file there that may not be replaced now is
// refused now, so that no other export is replaced first. A read-only
// file, and one another program holds open without sharing its deletion
// (a waveform open in a viewer): a move onto it would fail.
ExportFault check_replaceable(const ExportTarget& target, Slot& slot)
{
    const DWORD attributes = GetFileAttributesA(target.path);
    slot.existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!slot.existed) return ExportFault::None;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return failure(ExportFault::PermissionDenied, EACCES);
    constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileA(target.path, DELETE | GENERIC_WRITE, SHARED, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fault_of(GetLastError());
    CloseHandle(handle);
    return ExportFault::None;
}

// The new text in a flushed file of its own beside the target.
ExportFault prepare_file(const ExportTarget& target, const ExportText& text, Slot& slot)
{
    const ExportFault fault = check_replaceable(target, slot);
    if (fault != ExportFault::None) return fault;
    int& fd = slot.fd;
    const bool made = take_hidden_name(target, slot.temporary, [&fd](const char* name) {
        fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        return fd >= 0;
    });
    if (!made) return failure(errno == EACCES ? ExportFault::PermissionDenied : ExportFault::CantWrite, errno);
    slot.live = true;
    slot.made = descriptor_id(slot.fd);
    const bool written = write_all(slot.fd, text.bytes, text.size);
    const int write_error = errno;
    const bool flushed = written && _commit(slot.fd) == 0;
    const int flush_error = errno;
    const bool closed = _close(slot.fd) == 0;
    slot.fd = -1;
    if (!written || !flushed || !closed)
        return failure(ExportFault::CantWrite, !written ? write_error : !flushed ? flush_error : errno);
    return ExportFault::None;
}

bool move_onto(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The new file under the target's name, the old one kept by a second link
// so that one move undoes it; where no second link can be made (FAT), the
// move waits for the end, as nothing could undo it.
ExportFault replace_file(const ExportTarget& target, Slot& slot)
{
    if (slot.existed) {
        const char* path = target.path;
        slot.has_kept = take_hidden_name(target, slot.kept, [path](const char* name) {
            if (CreateHardLinkA(name, path, nullptr) != 0) return true;
            errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EIO;
            return false;
        });
        if (!slot.has_kept) {
            slot.deferred = true;
            return ExportFault::None;
        }
    }
    if (!move_onto(slot.temporary, target.path)) return fault_of(GetLastError());
    slot.live = false;
    slot.replaced = true;
    return ExportFault::None;
}

// Every replaced file put back, while the name still holds this run's new
// file (another run's since stays): the old one moved back from its second
// link, a new name removed.
void undo_replacements(const ExportTarget* targets, int count)
{
    for (int i = 0; i < count; ++i) {
        Slot& slot = slots[i];
        if (!slot.replaced) continue;
        slot.replaced = false;
        if (!same_file(file_id(targets[i].path), slot.made)) continue;
        if (slot.has_kept && move_onto(slot.kept, targets[i].path)) slot.has_kept = false;
        if (!slot.existed) DeleteFileA(targets[i].path);
    }
}

// Every replacement made, then the ones nothing undoes; a fault or a signal
// meanwhile undoes what can be undone.
ExportFault replace_files(const ExportTarget* targets, int count, int& failed)
{
    replacing = true;
    ExportFault fault = ExportFault::None;
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = replace_file(targets[i], slots[i]);
    }
    const bool interrupted = fault == ExportFault::None && pending != 0;
    for (int i = 0; i < count && fault == ExportFault::None && !interrupted; ++i) {
        failed = i;
        if (!slots[i].deferred) continue;
        if (!move_onto(slots[i].temporary, targets[i].path)) fault = fault_of(GetLastError());
        else slots[i].live = false;
    }
    if (fault != ExportFault::None || interrupted) undo_replacements(targets, count);
    for (Slot& slot : slots)
        if (slot.has_kept) {
            DeleteFileA(slot.kept);
            slot.has_kept = false;
        }
    replacing = false;
    if (interrupted) {
        remove_temporaries();
        std::signal(pending, SIG_DFL);
        std::raise(pending);
        return failure(ExportFault::CantWrite, EINTR);
    }
    return fault;
}

} // namespace

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed, int& error)
{
    fault_error = 0;
    pending = 0;
    for (Slot& slot : slots) slot = Slot{-1, nullptr, nullptr, false, false, false, false, false, FileId{}};
    catch_signals();
    ExportFault fault = ExportFault::None;
    // In place first, so that nothing is replaced when one cannot be opened.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        Slot& slot = slots[i];
        failed = i;
        if (targets[i].kind == TargetKind::StandardOutput) {
            _setmode(_fileno(stdout), _O_BINARY);
            slot.fd = _fileno(stdout);
        } else if (targets[i].kind == TargetKind::InPlace) {
            slot.fd = _open(targets[i].name, _O_WRONLY | _O_BINARY);
            if (slot.fd < 0) fault = failure(ExportFault::CantWrite, errno);
        }
    }
    // Every file's new text ready, and every file there known to be one
    // that may be replaced, before anything is written in place or replaced.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = prepare_file(targets[i], texts[i], slots[i]);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind == TargetKind::Replace) continue;
        failed = i;
        if (!write_all(slots[i].fd, texts[i].bytes, texts[i].size)) fault = failure(ExportFault::CantWrite, errno);
    }
    if (fault == ExportFault::None) fault = replace_files(targets, count, failed);
    remove_temporaries();
    for (int i = 0; i < count; ++i) {
        if (targets[i].kind == TargetKind::InPlace && slots[i].fd >= 0) _close(slots[i].fd);
        std::free(slots[i].temporary);
        std::free(slots[i].kept);
        slots[i].temporary = nullptr;
        slots[i].kept = nullptr;
    }
    error = fault_error;
    return fault;
}
