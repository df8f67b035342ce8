#include "replacement.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "link_target.h"
#include "write_all.h"

namespace {

Replacement replacements[MAX_REPLACEMENTS];
const char* hidden_prefix = QUORIN_TEMPORARY_PREFIX;

// A signal that comes while several files are replaced waits for the end
// of the replacements, which it then undoes: Windows has no way to hold one
// back, so the handler only notes it.
volatile bool waiting = false;
volatile sig_atomic_t pending = 0;

extern "C" void on_signal(int number)
{
    if (waiting) {
        pending = number;
        std::signal(number, on_signal);
        return;
    }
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

// A free hidden name (temporary_name.h) beside `path`, for `make` (which
// makes a file under the full name it is given, false with errno when it
// cannot), malloc'd into `full`.
template <typename Make>
bool take_hidden_name(const char* path, char*& full, Make make)
{
    const std::size_t folder = folder_length(path);
    full = static_cast<char*>(std::malloc(folder + TEMPORARY_NAME_CAPACITY));
    if (full == nullptr) {
        errno = ENOMEM;
        return false;
    }
    std::memcpy(full, path, folder);
    char name[TEMPORARY_NAME_CAPACITY];
    char* const into = full;
    return take_temporary_name(name, hidden_prefix, _getpid(), [into, folder, &make](const char* taken) {
        std::memcpy(into + folder, taken, std::strlen(taken) + 1);
        return make(static_cast<const char*>(into));
    });
}

bool move_onto(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

Replacement* begin_replacements(const char* prefix)
{
    hidden_prefix = prefix;
    waiting = false;
    pending = 0;
    for (Replacement& replacement : replacements)
        replacement = Replacement{-1, nullptr, nullptr, false, false, false, false, FileId{}};
    for (int number : {SIGINT, SIGTERM, SIGBREAK}) std::signal(number, on_signal);
    return replacements;
}

bool rename_would_lose(int fd, const char* name)
{
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD attributes = GetFileAttributesA(name);
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info) == 0 ||
           info.nNumberOfLinks > 1 || attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool may_replace(Replacement& replacement, const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    replacement.existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!replacement.existed) return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return false;
    }
    constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle =
        CreateFileA(path, DELETE | GENERIC_WRITE, SHARED, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return false;
    }
    CloseHandle(handle);
    return true;
}

bool make_new_file(Replacement& replacement, const char* path)
{
    int& fd = replacement.fd;
    const bool made = take_hidden_name(path, replacement.temporary, [&fd](const char* name) {
        fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        return fd >= 0;
    });
    if (!made) return false;
    replacement.live = true;
    replacement.made = descriptor_id(fd);
    return true;
}

NewText write_new_text(Replacement& replacement, const char* text, std::size_t size)
{
    const bool written = write_all(replacement.fd, text, size);
    const int write_error = errno;
    const bool flushed = written && _commit(replacement.fd) == 0;
    const int flush_error = errno;
    const bool closed = _close(replacement.fd) == 0;
    replacement.fd = -1;
    if (written && flushed && closed) return NewText::Written;
    errno = !written ? write_error : !flushed ? flush_error : errno;
    return NewText::Failed;
}

bool keep_old_file(Replacement& replacement, const char* path)
{
    replacement.has_kept = take_hidden_name(path, replacement.kept, [path](const char* name) {
        if (CreateHardLinkA(name, path, nullptr) != 0) return true;
        errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EIO;
        return false;
    });
    return replacement.has_kept;
}

bool move_new_file(Replacement& replacement, const char* path)
{
    if (!move_onto(replacement.temporary, path)) {
        errno = errno_of(GetLastError());
        return false;
    }
    replacement.live = false;
    replacement.replaced = true;
    return true;
}

void undo_replacement(Replacement& replacement, const char* path)
{
    if (!replacement.replaced) return;
    replacement.replaced = false;
    if (!same_file(file_id(path), replacement.made)) return;
    if (replacement.has_kept && move_onto(replacement.kept, path)) replacement.has_kept = false;
    if (!replacement.existed) DeleteFileA(path);
}

void wait_with_signals() { waiting = true; }

bool signal_waiting() { return pending != 0; }

void end_signal_wait(bool end_run)
{
    waiting = false;
    if (!end_run || pending == 0) return;
    remove_temporaries();
    std::signal(pending, SIG_DFL);
    std::raise(pending);
}

void let_old_file_go(Replacement& replacement)
{
    if (replacement.has_kept) DeleteFileA(replacement.kept);
    replacement.has_kept = false;
}

void remove_temporaries()
{
    for (Replacement& replacement : replacements)
        if (replacement.live) {
            DeleteFileA(replacement.temporary);
            replacement.live = false;
        }
}

void end_replacement(Replacement& replacement)
{
    if (replacement.fd >= 0) _close(replacement.fd);
    replacement.fd = -1;
    let_old_file_go(replacement);
    std::free(replacement.temporary);
    std::free(replacement.kept);
    replacement.temporary = nullptr;
    replacement.kept = nullptr;
}
