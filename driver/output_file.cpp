#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

constexpr int OPEN_FLAGS = _O_WRONLY | _O_CREAT | _O_BINARY;
constexpr int OPEN_MODE = _S_IREAD | _S_IWRITE;

int open_file(const char* name) { return _open(name, OPEN_FLAGS, OPEN_MODE); }
int close_file(int fd) { return _close(fd); }
int input_descriptor(std::FILE* input) { return _fileno(input); }

// Hard links and symbolic links alike come to one volume and file index.
bool same_file(int a, int b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    const auto handle = [](int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); };
    return GetFileInformationByHandle(handle(a), &first) && GetFileInformationByHandle(handle(b), &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Only a file on disk has a length to cut; a console or a pipe is written
// as it is.
bool empty_file(int fd)
{
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) return true;
    return _chsize(fd, 0) == 0;
}

std::FILE* stream_of(int fd) { return _fdopen(fd, "wb"); }

#else

constexpr int OPEN_FLAGS = O_WRONLY | O_CREAT;
constexpr mode_t OPEN_MODE = 0666;  // fopen's, less the umask

int open_file(const char* name) { return open(name, OPEN_FLAGS, OPEN_MODE); }
int close_file(int fd) { return close(fd); }
int input_descriptor(std::FILE* input) { return fileno(input); }

bool same_file(int a, int b)
{
    struct stat first;
    struct stat second;
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// What O_TRUNC would do: a regular file is emptied, a device or FIFO is not.
bool empty_file(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    return !S_ISREG(info.st_mode) || ftruncate(fd, 0) == 0;
}

std::FILE* stream_of(int fd) { return fdopen(fd, "wb"); }

#endif

} // namespace

OutputOpen open_output(const char* name, std::FILE* input, std::FILE*& output)
{
    output = nullptr;
    const int fd = open_file(name);
    if (fd < 0) return OutputOpen::CantOpen;
    if (input != nullptr && same_file(fd, input_descriptor(input))) {
        close_file(fd);
        return OutputOpen::IsTheInput;
    }
    if (!empty_file(fd)) {
        close_file(fd);
        return OutputOpen::CantOpen;
    }
    output = stream_of(fd);
    if (output == nullptr) {
        close_file(fd);
        return OutputOpen::CantOpen;
    }
    return OutputOpen::Opened;
}
