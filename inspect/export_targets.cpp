#include "export_targets.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "standard_stream.h"

#ifdef _WIN32
#include <windows.h>

#include "windows_names.h"
#else
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#endif

namespace {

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

#ifdef _WIN32

// Two names as NTFS compares them: code unit by code unit, each in the
// system's upper case; in bytes without case should they not convert.
bool same_name(const char* a, const char* b)
{
    const int a_size = MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
    const int b_size = MultiByteToWideChar(CP_ACP, 0, b, -1, nullptr, 0);
    auto* wide_a = a_size > 0 ? static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * a_size)) : nullptr;
    auto* wide_b = b_size > 0 ? static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * b_size)) : nullptr;
    const bool wide = wide_a != nullptr && wide_b != nullptr &&
                      MultiByteToWideChar(CP_ACP, 0, a, -1, wide_a, a_size) == a_size &&
                      MultiByteToWideChar(CP_ACP, 0, b, -1, wide_b, b_size) == b_size;
    const bool same = wide ? CompareStringOrdinal(wide_a, -1, wide_b, -1, TRUE) == CSTR_EQUAL : _stricmp(a, b) == 0;
    std::free(wide_a);
    std::free(wide_b);
    return same;
}

#endif

} // namespace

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
#ifdef _WIN32
    // The null device has no file index; twice named, it is one device, as
    // /dev/null twice is one file.
    if (windows_device(a.name) == WindowsDevice::Null && windows_device(b.name) == WindowsDevice::Null) return true;
#endif
    if (a.kind != TargetKind::Replace || b.kind != TargetKind::Replace || a.last == nullptr || b.last == nullptr)
        return false;
#ifdef _WIN32
    // `a.svf` and `\\?\Z:\...\A.SVF` are one new file: the folder as the
    // system opens it, whatever the spelling, and the name as NTFS compares
    // it. A folder that is not there leaves the full path names.
    if (a.folder.known && b.folder.known) return same_file(a.folder, b.folder) && same_name(a.last, b.last);
    return same_name(a.path, b.path);
#else
    return same_file(a.folder, b.folder) && std::strcmp(a.last, b.last) == 0;
#endif
}

bool target_is_input(const ExportTarget& target, const char* name)
{
    const bool named = target.kind != TargetKind::StandardOutput && !is_standard_stream(name);
    if (named && std::strcmp(target.name, name) == 0) return true;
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

// The folder part of a full path name (its separator kept, so that a
// drive's root stays a folder), opened as a folder.
FileId folder_id(const char* path, std::size_t length)
{
    auto* folder = static_cast<char*>(std::malloc(length + 1));
    if (folder == nullptr) return FileId{0, 0, false};
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    HANDLE handle = CreateFileA(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::free(folder);
    const FileId id = handle_id(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return id;
}

} // namespace

void resolve_target(const char* name, ExportTarget& target)
{
    target = ExportTarget{};
    target.name = name;
    if (is_standard_stream(name)) {
        target.kind = TargetKind::StandardOutput;
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out != INVALID_HANDLE_VALUE && out != nullptr && GetFileType(out) == FILE_TYPE_DISK)
            target.file = handle_id(out);
        return;
    }
    // Not even opened to look: opening a port waits on it.
    if (windows_device(name) == WindowsDevice::Other) {
        target.fault = ExportFault::DeviceName;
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
    target.folder = folder_id(target.path, static_cast<std::size_t>(target.last - target.path));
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

} // namespace

void resolve_target(const char* name, ExportTarget& target)
{
    target = ExportTarget{};
    target.name = name;
    if (is_standard_stream(name)) {
        target.kind = TargetKind::StandardOutput;
        struct stat out;
        if (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) target.file = stat_id(out);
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
            if (!S_ISREG(info.st_mode)) target.file = FileId{0, 0, false};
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
    if (path == nullptr) {
        target.fault = ExportFault::CantWrite;
        target.error = errno;  // of the link that could not be read, or no memory
    }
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

#endif
