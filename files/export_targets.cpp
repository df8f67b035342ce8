#include "export_targets.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "link_target.h"
#include "standard_stream.h"

#ifdef _WIN32
#include <windows.h>

#include "windows_names.h"
#else
#include <unistd.h>
#endif

namespace {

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

// The folder part of a full path name (its separator kept, so that a
// drive's root stays a folder), opened as a folder.
FileId folder_id(const char* path, std::size_t length)
{
    auto* folder = static_cast<char*>(std::malloc(length + 1));
    if (folder == nullptr) return FileId{};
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

// A file that standard output already writes: an export there is standard
// output, as if named "-". A terminal or other device is not taken for it,
// so that --words can still go to the terminal an export is also sent to.
bool is_standard_output(const struct stat& info)
{
    struct stat out;
    return !S_ISCHR(info.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev &&
           out.st_ino == info.st_ino;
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
            if (!S_ISREG(info.st_mode)) target.file = FileId{};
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
    // that the file is replaced and the links stay. A link that /proc makes
    // for an open file (/proc/self/fd/1, which /dev/stdout names) has a text
    // that is no name to follow: the file it reaches is written in place.
    char* path = nullptr;
    int links = 0;
    switch (follow_links(name, path, links)) {
    case LinkEnd::Name: break;
    case LinkEnd::NoFile:
        if (errno == ENOENT && links > 0) target.fault = ExportFault::DanglingLink;
        break;
    case LinkEnd::Loop: target.fault = ExportFault::LinkLoop; break;
    case LinkEnd::ProcessLink: target.kind = TargetKind::InPlace; break;
    case LinkEnd::Unreadable:
        target.fault = ExportFault::CantWrite;
        target.error = errno;  // of the link that could not be read, or no memory
        break;
    }
    if (target.fault != ExportFault::None || target.kind == TargetKind::InPlace) {
        std::free(path);
        return;
    }
    target.path = path;
    target.last = path + folder_length(path);
    char* folder = folder_of(path);
    target.folder = folder != nullptr ? file_id(folder) : FileId{};
    std::free(folder);
}

#endif
