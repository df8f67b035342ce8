#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_identity.h"
#include "replace_file.h"
#include "run_signals.h"
#include "write_all.h"

namespace {

// The output open as `fd` is the input however it was named: hard links and
// symbolic links alike come to one file.
bool is_the_input(int fd, std::FILE* input)
{
    return input != nullptr && same_file(descriptor_id(fd), descriptor_id(fileno(input)));
}

// Written from its start, which is where a file just emptied is; flushed,
// so that a fault the disk reports late still leaves the file empty. Part
// of a recording could pass for all of it: a signal that would end the run
// waits until the file is whole or empty again. A device or FIFO is written
// as it comes, so that a signal still ends a write that waits on a reader.
bool write_in_place(const OutputFile& output, const char* text, std::size_t size)
{
    if (!output.regular) return write_all(output.fd, text, size);
    sigset_t saved;
    hold_run_signals(saved);
    const bool written = write_all(output.fd, text, size) && fsync(output.fd) == 0;
    const bool emptied = written || ftruncate(output.fd, 0) == 0;
    (void)emptied;  // nothing more to do for a file that will not empty
    restore_run_signals(saved);
    return written;
}

} // namespace

// No O_APPEND, no O_TRUNC: the file is emptied once it is known not to be
// the input, and a second run's writes never land after this one's. As
// O_TRUNC would, a regular file is emptied and a device or FIFO is not.
OutputOpen open_output(const char* name, std::FILE* input, OutputFile& output)
{
    output = OutputFile{};
    const int fd = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd == -1) return OutputOpen::CantOpen;
    if (is_the_input(fd, input)) {
        close(fd);
        return OutputOpen::IsTheInput;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return OutputOpen::CantOpen;
    }
    output = OutputFile{name, fd, S_ISREG(info.st_mode)};
    return OutputOpen::Opened;
}

OutputWrite write_output(OutputFile& output, const char* text, std::size_t size)
{
    const Replacement replacement =
        output.regular ? replace_file(output.name, output.fd, text, size) : Replacement::InPlace;
    const bool written = replacement == Replacement::Replaced ||
                         (replacement == Replacement::InPlace && write_in_place(output, text, size));
    const bool closed = close(output.fd) == 0;
    output.fd = -1;
    if (replacement == Replacement::Taken) return OutputWrite::Taken;
    return written && closed ? OutputWrite::Written : OutputWrite::Failed;
}
