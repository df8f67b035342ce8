#include "output_file.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// The output is opened for appending, which creates it and leaves what it
// holds, and emptied after the check; its writes then begin at its start,
// as fopen's "wb" would have them.

namespace {

#ifdef _WIN32

int descriptor(std::FILE* stream) { return _fileno(stream); }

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

#else

int descriptor(std::FILE* stream) { return fileno(stream); }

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

#endif

} // namespace

OutputOpen open_output(const char* name, std::FILE* input, std::FILE*& output)
{
    output = std::fopen(name, "ab");
    if (output == nullptr) return OutputOpen::CantOpen;
    const int fd = descriptor(output);
    const bool is_input = input != nullptr && same_file(fd, descriptor(input));
    if (is_input || !empty_file(fd)) {
        std::fclose(output);
        output = nullptr;
        return is_input ? OutputOpen::IsTheInput : OutputOpen::CantOpen;
    }
    return OutputOpen::Opened;
}
