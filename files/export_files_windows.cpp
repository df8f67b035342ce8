#include "export_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <io.h>
#include <process.h>
#include <windows.h>

#include "link_target.h"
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

} // namespace

namespace {

// One output being written; the signal handler reads `temporary`.
struct Slot {
    int fd;
    char* temporary;  // the temporary file's full name, while it exists
    volatile bool live;
};
Slot slots[MAX_OUTPUTS];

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
    remove_temporaries();
    std::signal(number, SIG_DFL);
    std::raise(number);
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

ExportFault create_temporary(const ExportTarget& target, Slot& slot)
{
    if (target.file.known && (GetFileAttributesA(target.path) & FILE_ATTRIBUTE_READONLY) != 0)
        return failure(ExportFault::PermissionDenied, EACCES);
    const std::size_t folder = static_cast<std::size_t>(target.last - target.path);
    slot.temporary = static_cast<char*>(std::malloc(folder + TEMPORARY_NAME_CAPACITY));
    if (slot.temporary == nullptr) return failure(ExportFault::CantWrite, ENOMEM);
    std::memcpy(slot.temporary, target.path, folder);
    char name[TEMPORARY_NAME_CAPACITY];
    take_temporary_name(name, INSPECT_TEMPORARY_PREFIX, _getpid(), [&slot, folder](const char* taken) {
        std::memcpy(slot.temporary + folder, taken, std::strlen(taken) + 1);
        slot.fd = _open(slot.temporary, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        return slot.fd >= 0;
    });
    if (slot.fd < 0) return failure(errno == EACCES ? ExportFault::PermissionDenied : ExportFault::CantWrite, errno);
    slot.live = true;
    return ExportFault::None;
}

} // namespace

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed, int& error)
{
    fault_error = 0;
    for (Slot& slot : slots) slot = Slot{-1, nullptr, false};
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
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
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind != TargetKind::Replace) continue;
        Slot& slot = slots[i];
        failed = i;
        fault = create_temporary(targets[i], slot);
        if (fault != ExportFault::None) break;
        const bool written = write_all(slot.fd, texts[i].bytes, texts[i].size);
        const int write_error = errno;
        const bool flushed = written && _commit(slot.fd) == 0;
        const int flush_error = errno;
        const bool closed = _close(slot.fd) == 0;
        slot.fd = -1;
        if (!written || !flushed || !closed)
            fault = failure(ExportFault::CantWrite, !written ? write_error : !flushed ? flush_error : errno);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind == TargetKind::Replace) continue;
        failed = i;
        if (!write_all(slots[i].fd, texts[i].bytes, texts[i].size)) fault = failure(ExportFault::CantWrite, errno);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind != TargetKind::Replace) continue;
        failed = i;
        if (MoveFileExA(slots[i].temporary, targets[i].path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
            fault = failure(ExportFault::CantWrite, errno_of(GetLastError()));
        else
            slots[i].live = false;
    }
    remove_temporaries();
    for (int i = 0; i < count; ++i) {
        if (targets[i].kind == TargetKind::InPlace && slots[i].fd >= 0) _close(slots[i].fd);
        std::free(slots[i].temporary);
        slots[i].temporary = nullptr;
    }
    error = fault_error;
    return fault;
}
