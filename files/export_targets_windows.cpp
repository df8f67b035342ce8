#include "export_targets.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "link_target.h"
#include "standard_stream.h"
#include "windows_names.h"

namespace {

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

bool same_file_to_be(const ExportTarget& a, const ExportTarget& b)
{
    // The null device has no file index; twice named, it is one device, as
    // /dev/null twice is one file.
    if (windows_device(a.name) == WindowsDevice::Null && windows_device(b.name) == WindowsDevice::Null) return true;
    if (a.kind != TargetKind::Replace || b.kind != TargetKind::Replace || a.last == nullptr || b.last == nullptr)
        return false;
    // `a.svf` and `\\?\Z:\...\A.SVF` are one new file: the folder as the
    // system opens it, whatever the spelling, and the name as NTFS compares
    // it. A folder that is not there leaves the full path names.
    if (a.folder.known && b.folder.known) return same_file(a.folder, b.folder) && same_name(a.last, b.last);
    return same_name(a.path, b.path);
}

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

