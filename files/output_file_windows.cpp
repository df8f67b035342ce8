#include "output_file.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "file_identity.h"
#include "link_target.h"
#include "temporary_name.h"
#include "windows_names.h"
#include "write_all.h"

namespace {

// The temporary file's full name while it exists, for the signal handler.
char* temporary = nullptr;
volatile bool live = false;

extern "C" void on_signal(int number)
{
    if (live) DeleteFileA(temporary);
    live = false;
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void remove_temporary()
{
    if (live) DeleteFileA(temporary);
    live = false;
    std::free(temporary);
    temporary = nullptr;
}

// A new file under a hidden name (temporary_name.h) in the output's folder,
// open for writing; -1 when none can be made.
int create_temporary(const char* name)
{
    const std::size_t folder = folder_length(name);
    temporary = static_cast<char*>(std::malloc(folder + TEMPORARY_NAME_CAPACITY));
    if (temporary == nullptr) return -1;
    std::memcpy(temporary, name, folder);
    char hidden[TEMPORARY_NAME_CAPACITY];
    int fd = -1;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGBREAK, on_signal);
    take_temporary_name(hidden, QUORIN_TEMPORARY_PREFIX, _getpid(), [folder, &fd](const char* taken) {
        std::memcpy(temporary + folder, taken, std::strlen(taken) + 1);
        fd = _open(temporary, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        live = fd != -1;
        return live;
    });
    return fd;
}

// The text written into the output as it is, flushed; the file emptied
// again should the write fail.
bool write_in_place(int fd, bool regular, const char* text, std::size_t size)
{
    const bool written = write_all(fd, text, size) && (!regular || _commit(fd) == 0);
    if (!written && regular) _chsize(fd, 0);
    return written;
}

// Whether a move onto the name would lose what the file is: another hard
// link (which would keep the old text), or a name that is itself a link or
// another reparse point (which the move would replace instead of the file
// it leads to).
bool move_would_lose(const OutputFile& output)
{
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD attributes = GetFileAttributesA(output.name);
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(output.fd)), &info) == 0 ||
           info.nNumberOfLinks > 1 || attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

OutputOpen open_output(const char* name, std::FILE* input, OutputFile& output)
{
    output = OutputFile{};
    // Opening a port (aux.s0) waits on it; NUL is written as /dev/null is.
    if (windows_device(name) == WindowsDevice::Other) return OutputOpen::CantOpen;
    const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd == -1) return OutputOpen::CantOpen;
    if (input != nullptr && same_file(descriptor_id(fd), descriptor_id(_fileno(input)))) {
        _close(fd);
        return OutputOpen::IsTheInput;
    }
    // Only a file on disk has a length to cut; a console or a pipe is
    // written as it is.
    const bool regular = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK;
    if (regular && _chsize(fd, 0) != 0) {
        _close(fd);
        return OutputOpen::CantOpen;
    }
    output = OutputFile{name, fd, regular};
    return OutputOpen::Opened;
}

// A file on disk is replaced whole: the text goes to a temporary file in
// its folder, is flushed, and is moved onto the name (MOVEFILE_WRITE_THROUGH
// returns once the move is on the disk). Where the move would lose what the
// file is, no temporary can be made there, or the move is refused (another
// program holds the file open without sharing its deletion), the file is
// written in place as before.
OutputWrite write_output(OutputFile& output, const char* text, std::size_t size)
{
    const int temporary_fd = output.regular && !move_would_lose(output) ? create_temporary(output.name) : -1;
    bool written = false;
    if (temporary_fd == -1) {
        written = write_in_place(output.fd, output.regular, text, size);
    } else {
        const bool flushed = write_all(temporary_fd, text, size) && _commit(temporary_fd) == 0;
        const bool closed = _close(temporary_fd) == 0;
        if (!flushed || !closed) {
            remove_temporary();
            _close(output.fd);
            output.fd = -1;
            return OutputWrite::Failed;
        }
        // The output's own descriptor shares no deletion: closed first, and
        // opened again only to write in place.
        _close(output.fd);
        output.fd = -1;
        written = MoveFileExA(temporary, output.name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (written) live = false;
        remove_temporary();
        if (!written) {
            output.fd = _open(output.name, _O_WRONLY | _O_BINARY);
            written = output.fd != -1 && write_in_place(output.fd, true, text, size);
        }
    }
    const bool closed = output.fd == -1 || _close(output.fd) == 0;
    output.fd = -1;
    return written && closed ? OutputWrite::Written : OutputWrite::Failed;
}
