#include "output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "file_identity.h"
#include "replacement.h"
#include "windows_names.h"
#include "write_all.h"

namespace {

// The text written into the output as it is, flushed; the file emptied
// again should the write fail.
bool write_into_output(int fd, bool regular, const char* text, std::size_t size)
{
    const bool written = write_all(fd, text, size) && (!regular || _commit(fd) == 0);
    if (!written && regular) _chsize(fd, 0);
    return written;
}

// The flushed new file moved onto the output's name, its own descriptor
// closed first, as it shares no deletion; opened again only to write in
// place should the move be refused.
bool move_into_place(Replacement& replacement, OutputFile& output, const char* text, std::size_t size)
{
    const bool flushed = write_new_text(replacement, text, size) == NewText::Written;
    if (flushed) {
        _close(output.fd);
        output.fd = -1;
    }
    const bool moved = flushed && move_new_file(replacement, output.name);
    remove_temporaries();
    end_replacement(replacement);
    if (moved || !flushed) return moved;
    output.fd = _open(output.name, _O_WRONLY | _O_BINARY);
    return output.fd != -1 && write_into_output(output.fd, true, text, size);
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

// A file on disk is replaced whole (replacement.h). Where the move would
// lose what the file is, no new file can be made beside it, or the move is
// refused (another program holds the file open without sharing its
// deletion), the file is written in place as before.
OutputWrite write_output(OutputFile& output, const char* text, std::size_t size)
{
    bool written = false;
    Replacement* replacement = nullptr;
    if (output.regular && !rename_would_lose(output.fd, output.name)) {
        replacement = begin_replacements(QUORIN_TEMPORARY_PREFIX);
        if (!make_new_file(*replacement, output.name)) {
            end_replacement(*replacement);
            replacement = nullptr;
        }
    }
    if (replacement == nullptr) written = write_into_output(output.fd, output.regular, text, size);
    else written = move_into_place(*replacement, output, text, size);
    const bool closed = output.fd == -1 || _close(output.fd) == 0;
    output.fd = -1;
    return written && closed ? OutputWrite::Written : OutputWrite::Failed;
}
