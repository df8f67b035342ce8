#include "file_identity.h"

#include "standard_stream.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "windows_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

FileId handle_id(void* handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return FileId{};
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

FileId file_id(const char* name)
{
    if (is_standard_stream(name)) return handle_id(GetStdHandle(STD_INPUT_HANDLE));
    if (windows_device(name) == WindowsDevice::Other) return FileId{};
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileId id = handle_id(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return id;
}

FileId descriptor_id(int fd) { return handle_id(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

#else

FileId stat_id(const struct stat& info)
{
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

FileId file_id(const char* name)
{
    struct stat info;
    const int found = is_standard_stream(name) ? fstat(STDIN_FILENO, &info) : stat(name, &info);
    return found == 0 ? stat_id(info) : FileId{};
}

FileId descriptor_id(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 ? stat_id(info) : FileId{};
}

bool name_is_file(int folder_fd, const char* name, int fd)
{
    struct stat there;
    return fstatat(folder_fd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(stat_id(there), descriptor_id(fd));
}

#endif

bool same_file(const FileId& a, const FileId& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}
