#include "export_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#endif

namespace {

bool named_temporaries_only = false;

// A hidden name beside the target, short whatever the target's name: the
// target's own name may already take all that a file name may hold.
constexpr std::size_t TEMPORARY_NAME_CAPACITY = 48;
constexpr char TEMPORARY_FORMAT[] = ".quorin-inspect.%d.%d";
constexpr int TEMPORARY_ATTEMPTS = 100;

bool is_separator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// The length of the folder part of `path`, separator included; 0 for a bare
// name.
std::size_t folder_length(const char* path)
{
    std::size_t length = std::strlen(path);
    while (length != 0 && !is_separator(path[length - 1])) --length;
    return length;
}

} // namespace

void use_named_temporaries() { named_temporaries_only = true; }

void release_target(ExportTarget& target)
{
    std::free(target.path);
    target.path = nullptr;
    target.last = nullptr;
}

bool same_target(const ExportTarget& a, const ExportTarget& b)
{
    if (a.kind == TargetKind::StandardOutput || b.kind == TargetKind::StandardOutput)
        return a.kind == b.kind;
    if (same_file(a.file, b.file)) return true;
    if (a.kind != TargetKind::Replace || b.kind != TargetKind::Replace || a.last == nullptr || b.last == nullptr)
        return false;
#ifdef _WIN32
    // Full path names, compared as Windows compares them.
    return _stricmp(a.path, b.path) == 0;
#else
    return same_file(a.folder, b.folder) && std::strcmp(a.last, b.last) == 0;
#endif
}

bool target_is_input(const ExportTarget& target, const char* name)
{
    if (target.kind == TargetKind::StandardOutput) return false;
    if (!is_standard_stream(name) && std::strcmp(target.name, name) == 0) return true;
    return same_file(target.file, file_id(name));
}

#ifdef _WIN32

namespace {

FileId handle_id(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return FileId{0, 0, false};
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

// One export being written; the signal handler reads `temporary`.
struct Slot {
    int fd;
    char* temporary;  // the temporary file's full name, while it exists
    volatile bool live;
};
Slot slots[MAX_EXPORTS];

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

bool write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = _write(fd, bytes, chunk);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ExportFault create_temporary(const ExportTarget& target, Slot& slot)
{
    if (target.file.known && (GetFileAttributesA(target.path) & FILE_ATTRIBUTE_READONLY) != 0)
        return ExportFault::PermissionDenied;
    const std::size_t folder = folder_length(target.path);
    slot.temporary = static_cast<char*>(std::malloc(folder + TEMPORARY_NAME_CAPACITY));
    if (slot.temporary == nullptr) return ExportFault::CantWrite;
    std::memcpy(slot.temporary, target.path, folder);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS && slot.fd < 0; ++attempt) {
        std::snprintf(slot.temporary + folder, TEMPORARY_NAME_CAPACITY, TEMPORARY_FORMAT, _getpid(), attempt);
        slot.fd = _open(slot.temporary, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (slot.fd < 0 && errno != EEXIST) break;
    }
    if (slot.fd < 0) return errno == EACCES ? ExportFault::PermissionDenied : ExportFault::CantWrite;
    slot.live = true;
    return ExportFault::None;
}

} // namespace

void resolve_target(const char* name, ExportTarget& target)
{
    target = ExportTarget{};
    target.name = name;
    if (is_standard_stream(name)) {
        target.kind = TargetKind::StandardOutput;
        return;
    }
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        target.fault = ExportFault::Directory;
        return;
    }
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        target.file = handle_id(handle);
        const DWORD type = GetFileType(handle);
        CloseHandle(handle);
        if (type != FILE_TYPE_DISK) {
            target.kind = TargetKind::InPlace;
            return;
        }
    }
    const DWORD length = GetFullPathNameA(name, 0, nullptr, nullptr);
    target.path = length == 0 ? nullptr : static_cast<char*>(std::malloc(length));
    if (target.path == nullptr || GetFullPathNameA(name, length, target.path, nullptr) == 0) {
        release_target(target);
        target.fault = ExportFault::CantWrite;
        return;
    }
    target.last = target.path + folder_length(target.path);
}

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed)
{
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
            if (slot.fd < 0) fault = ExportFault::CantWrite;
        }
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind != TargetKind::Replace) continue;
        Slot& slot = slots[i];
        failed = i;
        fault = create_temporary(targets[i], slot);
        if (fault != ExportFault::None) break;
        const bool written = write_all(slot.fd, texts[i].bytes, texts[i].size);
        const bool flushed = _commit(slot.fd) == 0;
        const bool closed = _close(slot.fd) == 0;
        slot.fd = -1;
        if (!written || !flushed || !closed) fault = ExportFault::CantWrite;
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind == TargetKind::Replace) continue;
        failed = i;
        if (!write_all(slots[i].fd, texts[i].bytes, texts[i].size)) fault = ExportFault::CantWrite;
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind != TargetKind::Replace) continue;
        failed = i;
        if (MoveFileExA(slots[i].temporary, targets[i].path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
            fault = ExportFault::CantWrite;
        else
            slots[i].live = false;
    }
    remove_temporaries();
    for (int i = 0; i < count; ++i) {
        if (targets[i].kind == TargetKind::InPlace && slots[i].fd >= 0) _close(slots[i].fd);
        std::free(slots[i].temporary);
        slots[i].temporary = nullptr;
    }
    return fault;
}

#else

namespace {

char* copy_of(const char* text, std::size_t size)
{
    auto* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

// The folder of `path` as a name to open: "." for a bare name.
char* folder_of(const char* path)
{
    const std::size_t length = folder_length(path);
    return length == 0 ? copy_of(".", 1) : copy_of(path, length);
}

constexpr int MAX_LINK_HOPS = 40;  // the kernel's own bound on a chain of links
constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

FileId stat_id(const struct stat& info)
{
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

// A file that standard output already writes: an export there is standard
// output, as if named "-". A terminal or other device is not taken for it,
// so that --words can still go to the terminal an export is also sent to.
bool is_standard_output(const struct stat& info)
{
    struct stat out;
    return !S_ISCHR(info.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev &&
           out.st_ino == info.st_ino;
}

// A link that /proc makes for an open file (/proc/self/fd/1, which
// /dev/stdout names): its text is not a name to follow, and the file it
// reaches is written in place, never replaced.
bool is_process_link(const char* path)
{
#ifdef __linux__
    constexpr long PROC_SUPER_MAGIC = 0x9fa0;
    char* folder = folder_of(path);
    struct statfs info;
    const bool on_proc = folder != nullptr && statfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
    std::free(folder);
    return on_proc;
#else
    (void)path;
    return false;
#endif
}

// The name that the link `path` points to, taken from the link's folder
// when it is relative, as the system follows it.
char* follow_link(const char* path, std::size_t text_size)
{
    const std::size_t folder = folder_length(path);
    auto* next = static_cast<char*>(std::malloc(folder + text_size + 2));
    if (next == nullptr) return nullptr;
    const ssize_t size = readlink(path, next + folder, text_size + 1);
    if (size < 0 || static_cast<std::size_t>(size) > text_size) {
        std::free(next);
        return nullptr;
    }
    next[folder + static_cast<std::size_t>(size)] = '\0';
    if (next[folder] == '/') {
        std::memmove(next, next + folder, static_cast<std::size_t>(size) + 1);
    } else {
        std::memcpy(next, path, folder);
    }
    return next;
}

// One export being written. The signal handler reads `named` and
// `temporary`, so both are set with the handled signals blocked.
struct Slot {
    int fd;
    int folder_fd;
    bool existed;               // a file is there to be replaced
    bool linked;                // the new file was linked in under the target's own name
    volatile sig_atomic_t named;  // `temporary` is a name in the folder, ours to remove
    char temporary[TEMPORARY_NAME_CAPACITY];
};
Slot slots[MAX_EXPORTS];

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

sigset_t handled_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : HANDLED_SIGNALS) sigaddset(&set, number);
    return set;
}

// A signal that was ignored when the run began (nohup) stays ignored.
void catch_signals()
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int number : HANDLED_SIGNALS) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    }
}

void block_signals(bool block)
{
    const sigset_t set = handled_set();
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ExportFault fault_of(int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? ExportFault::PermissionDenied : ExportFault::CantWrite;
}

int open_socket(const char* name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(name) >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, name);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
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
        return slot.fd < 0 ? ExportFault::CantWrite : ExportFault::None;
    }
    slot.fd = open(target.name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (slot.fd < 0) return errno == ENXIO ? ExportFault::NoReader : fault_of(errno);
    const int flags = fcntl(slot.fd, F_GETFL);
    if (flags < 0 || fcntl(slot.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return ExportFault::CantWrite;
    return ExportFault::None;
}

// Finds a free hidden name in the folder for `make` (which creates or
// links a file under it) and records it for the signal handler.
template <typename Make>
bool take_hidden_name(Slot& slot, Make make)
{
    block_signals(true);
    bool made = false;
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS && !made; ++attempt) {
        std::snprintf(slot.temporary, sizeof slot.temporary, TEMPORARY_FORMAT, static_cast<int>(getpid()), attempt);
        made = make(slot.temporary);
        if (!made && errno != EEXIST) break;
    }
    slot.named = made;
    const int saved = errno;
    block_signals(false);
    errno = saved;
    return made;
}

// The new text in a file of its own in the target's folder, flushed, with
// the old file's permission bits and, where the user may set them, its
// owner and group.
ExportFault write_temporary(const ExportTarget& target, const ExportText& text, Slot& slot)
{
    char* folder = folder_of(target.path);
    if (folder == nullptr) return ExportFault::CantWrite;
    slot.folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::free(folder);
    if (slot.folder_fd < 0) return fault_of(errno);
    struct stat old;
    slot.existed = stat(target.path, &old) == 0;
    // As cp refuses it: a file the user may not write (for root, one on a
    // read-only file system or marked immutable).
    if (slot.existed && faccessat(AT_FDCWD, target.path, W_OK, AT_EACCESS) != 0) return fault_of(errno);
#ifdef O_TMPFILE
    if (!named_temporaries_only) slot.fd = openat(slot.folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (slot.fd < 0) {
        const int folder_fd = slot.folder_fd;
        int& fd = slot.fd;
        take_hidden_name(slot, [folder_fd, &fd](const char* name) {
            fd = openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0;
        });
        if (slot.fd < 0) return fault_of(errno);
    }
    if (!write_all(slot.fd, text.bytes, text.size) || fsync(slot.fd) != 0) return ExportFault::CantWrite;
    if (slot.existed) {
        // chown first: it clears the set-user-ID and set-group-ID bits.
        if (fchown(slot.fd, old.st_uid, old.st_gid) != 0 && geteuid() == 0) return ExportFault::CantWrite;
        if (fchmod(slot.fd, old.st_mode & 07777) != 0) return ExportFault::CantWrite;
    }
    return ExportFault::None;
}

// Gives an unnamed temporary file a name: the target's own when there is no
// file to replace, else a hidden one to rename from.
bool link_in(const ExportTarget& target, Slot& slot)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", slot.fd);
    const int folder_fd = slot.folder_fd;
    auto link_as = [&self, folder_fd](const char* name) {
        return linkat(AT_FDCWD, self, folder_fd, name, AT_SYMLINK_FOLLOW) == 0;
    };
    if (!slot.existed && link_as(target.last)) {
        slot.linked = true;
        return true;
    }
    return take_hidden_name(slot, link_as);
}

} // namespace

void resolve_target(const char* name, ExportTarget& target)
{
    target = ExportTarget{};
    target.name = name;
    if (is_standard_stream(name)) {
        target.kind = TargetKind::StandardOutput;
        return;
    }
    struct stat info;
    if (stat(name, &info) == 0) {
        target.file = stat_id(info);
        target.is_socket = S_ISSOCK(info.st_mode);
        if (S_ISDIR(info.st_mode)) {
            target.fault = ExportFault::Directory;
            return;
        }
        if (is_standard_output(info)) {
            target.kind = TargetKind::StandardOutput;
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            target.kind = TargetKind::InPlace;
            return;
        }
    } else if (errno == ELOOP) {
        target.fault = ExportFault::LinkLoop;
        return;
    }
    // Links followed one by one to the name the file has or will have, so
    // that the file is replaced and the links stay.
    char* path = copy_of(name, std::strlen(name));
    for (int hop = 0; path != nullptr; ++hop) {
        struct stat link;
        if (lstat(path, &link) != 0) {
            if (errno == ENOENT && hop > 0) target.fault = ExportFault::DanglingLink;
            break;
        }
        if (!S_ISLNK(link.st_mode)) break;
        if (hop == MAX_LINK_HOPS) {
            target.fault = ExportFault::LinkLoop;
            break;
        }
        if (is_process_link(path)) {
            target.kind = TargetKind::InPlace;
            break;
        }
        char* next = follow_link(path, static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 4096));
        std::free(path);
        path = next;
    }
    if (path == nullptr) target.fault = ExportFault::CantWrite;
    if (target.fault != ExportFault::None || target.kind == TargetKind::InPlace) {
        std::free(path);
        return;
    }
    target.path = path;
    target.last = path + folder_length(path);
    char* folder = folder_of(path);
    target.folder = folder != nullptr ? file_id(folder) : FileId{0, 0, false};
    std::free(folder);
}

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed)
{
    for (Slot& slot : slots) slot = Slot{-1, -1, false, false, 0, {}};
    catch_signals();
    ExportFault fault = ExportFault::None;
    // Every device opened and every temporary file written before anything
    // is replaced or a device is written.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::StandardOutput) slots[i].fd = STDOUT_FILENO;
        if (targets[i].kind == TargetKind::InPlace) fault = open_in_place(targets[i], slots[i]);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = write_temporary(targets[i], texts[i], slots[i]);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) continue;
        struct stat info;
        // A file reached through /proc is written from its start, as it
        // would be opened for writing.
        const bool truncated = targets[i].kind != TargetKind::InPlace || fstat(slots[i].fd, &info) != 0 ||
                               !S_ISREG(info.st_mode) || ftruncate(slots[i].fd, 0) == 0;
        if (!truncated || !write_all(slots[i].fd, texts[i].bytes, texts[i].size)) fault = ExportFault::CantWrite;
    }
    // The renames, with the handled signals held back so that none stops
    // the run between the first and the last.
    block_signals(true);
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        const Slot& slot = slots[i];
        if (targets[i].kind == TargetKind::Replace && slot.named == 0 && !link_in(targets[i], slots[i]))
            fault = ExportFault::CantWrite;
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        Slot& slot = slots[i];
        if (slot.named == 0) continue;
        if (renameat(slot.folder_fd, slot.temporary, slot.folder_fd, targets[i].last) != 0)
            fault = ExportFault::CantWrite;
        else
            slot.named = 0;
    }
    if (fault != ExportFault::None)
        for (int i = 0; i < count; ++i)
            if (slots[i].linked) unlinkat(slots[i].folder_fd, targets[i].last, 0);
    remove_temporaries();
    block_signals(false);
    for (int i = 0; i < count; ++i) {
        if (slots[i].fd >= 0 && slots[i].fd != STDOUT_FILENO) close(slots[i].fd);
        if (slots[i].folder_fd >= 0) close(slots[i].folder_fd);
    }
    return fault;
}

#endif
