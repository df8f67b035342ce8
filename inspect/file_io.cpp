#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

ReadResult read_bounded(const char* name, std::size_t limit, char*& bytes, std::size_t& size)
{
    bytes = nullptr;
    size = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return ReadResult::CantOpen;
    // One byte past the bound tells a file that is too large.
    auto* buffer = static_cast<char*>(std::malloc(limit + 1));
    if (buffer == nullptr) {
        std::fclose(file);
        return ReadResult::CantRead;
    }
    std::size_t got = 0;
    while (got <= limit) {
        const std::size_t n = std::fread(buffer + got, 1, limit + 1 - got, file);
        if (n == 0) break;
        got += n;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || got > limit) {
        std::free(buffer);
        return failed ? ReadResult::CantRead : ReadResult::TooLarge;
    }
    bytes = buffer;
    size = got;
    return ReadResult::Read;
}

#ifdef _WIN32

namespace {

bool file_identity(const char* name, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

} // namespace

bool same_file(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return file_identity(a, first) && file_identity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

#else

bool same_file(const char* a, const char* b)
{
    struct stat first;
    struct stat second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

#endif

namespace {

#ifdef _WIN32
int open_new(const char* name) { return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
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
bool flush_and_close(int fd)
{
    const bool flushed = _commit(fd) == 0;
    const bool closed = _close(fd) == 0;
    return flushed && closed;
}
bool replace(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }
int process_id() { return _getpid(); }
#else
int open_new(const char* name) { return open(name, O_WRONLY | O_CREAT | O_EXCL, 0666); }
bool write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
bool flush_and_close(int fd)
{
    const bool flushed = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return flushed && closed;
}
bool replace(const char* from, const char* to) { return std::rename(from, to) == 0; }
int process_id() { return static_cast<int>(getpid()); }
#endif

// A device or a pipe is written as it is: there is no file to replace.
bool write_in_place(const char* name, const char* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return (std::fclose(file) == 0) && written;
}

bool is_special(const char* name)
{
    struct stat info;
    return stat(name, &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace

bool write_file_safely(const char* name, const char* bytes, std::size_t size)
{
    if (is_special(name)) return write_in_place(name, bytes, size);
    // Beside the target, so that the rename stays on one file system.
    const std::size_t length = std::strlen(name);
    auto* temporary = static_cast<char*>(std::malloc(length + 32));
    if (temporary == nullptr) return false;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::snprintf(temporary, length + 32, "%s.%d-%d.partial", name, process_id(), attempt);
        fd = open_new(temporary);
    }
    if (fd < 0) {
        std::free(temporary);
        return false;
    }
    const bool written = write_all(fd, bytes, size);
    const bool flushed = flush_and_close(fd);
    const bool placed = written && flushed && replace(temporary, name);
    if (!placed) std::remove(temporary);
    std::free(temporary);
    return placed;
}
