/*
 * Brings names and descriptors alike to a handle, from which handle_id reads the volume serial
 * number and file index.
 */
#include "file_identity.h"

#include <io.h>
#include <windows.h>

#include "standard_stream.h"
#include "windows_names.h"

FileId handle_id(void* handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return FileId{};
    // Widened before the shift, as 32 bits could not hold the result: high 1 and low 2 give
    // 0x100000002.
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

FileId file_id(const char* name)
{
    if (is_standard_stream(name)) return handle_id(GetStdHandle(STD_INPUT_HANDLE));
    if (windows_device(name) == WindowsDevice::Other) return FileId{};
    // No access rights are asked for, and FILE_FLAG_BACKUP_SEMANTICS lets a folder open too.
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileId id = handle_id(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return id;
}

FileId descriptor_id(int fd) { return handle_id(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }
