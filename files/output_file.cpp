#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "file_identity.h"
#include "folder.h"
#include "link_target.h"
#include "replacement.h"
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
bool write_into_output(const OutputFile& output, const char* text, std::size_t size)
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

enum class Put {
    Replaced,
    Failed,   // the text could not be written (a full disk): nothing replaced; or the folder's flush after
              // the rename failed: the new file is under the name, emptied
    InPlace,  // a replacement would not keep what the file is: nothing done
    Taken,    // another process removed or replaced the temporary file before its rename: nothing replaced
};

// The new file, its text written and flushed, renamed onto `last` and the
// folder flushed after it. A folder that fails its flush leaves the new
// file there emptied, as every failure leaves the output.
Put put_in_place(Replacement& replacement, const char* last)
{
    Placed placed = name_new_file(replacement);
    if (placed == Placed::Done) placed = rename_new_file(replacement, last);
    if (placed == Placed::Taken) return Put::Taken;
    if (placed != Placed::Done) return Put::InPlace;
    if (flush_folder(replacement.folder_fd, replacement.fd)) return Put::Replaced;
    if (ftruncate(replacement.fd, 0) == 0) fsync(replacement.fd);
    return Put::Failed;
}

// The output open as `fd`, named `last` in the replacement's folder,
// replaced by a new file with `size` bytes of `text`.
Put replace_in(Replacement& replacement, const char* last, int fd, const char* text, std::size_t size)
{
    struct stat old;
    struct stat there;
    if (fstat(fd, &old) != 0 || rename_would_lose(replacement.folder_fd, last, old)) return Put::InPlace;
    // Another run may have put its file there since: any regular file there
    // is replaced; anything else (the name now a folder, gone) is left be.
    if (fstatat(replacement.folder_fd, last, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_dev != old.st_dev)
        return Put::InPlace;
    if (!make_new_file(replacement, REPLACING_MODE)) return Put::InPlace;
    Put put = Put::InPlace;
    switch (write_new_text(replacement, text, size, fd, &old)) {
    case NewText::Written: put = put_in_place(replacement, last); break;
    case NewText::Failed: put = Put::Failed; break;
    case NewText::Unkept: break;
    }
    drop_new_file(replacement);
    return put;
}

// The recording put in place of the regular file open as `fd` (by `name`)
// where a new file can be what the old one is to its users. The file is
// replaced where the name leads once every symbolic link at its end is
// followed, so that the links stay; it is written where it is instead at a
// link that /proc makes for an open file (whose text is no name to
// replace), a link that cannot be read, too many links, or no memory.
Put replace_output(const char* name, int fd, const char* text, std::size_t size)
{
    const LinkWalk walk = follow_links(name);
    char* const path = walk.path;
    if (walk.end != LinkEnd::Name) {
        std::free(path);
        return Put::InPlace;
    }
    Replacement& replacement = begin_replacements(QUORIN_TEMPORARY_PREFIX)[0];
    replacement.folder_fd = open_folder_of(path);
    Put put = Put::InPlace;
    if (replacement.folder_fd != -1) {
        clear_dead_runs(replacement.folder_fd);
        put = replace_in(replacement, path + folder_length(path), fd, text, size);
        close(replacement.folder_fd);
    }
    std::free(path);
    return put;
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
    const Put put = output.regular ? replace_output(output.name, output.fd, text, size) : Put::InPlace;
    const bool written = put == Put::Replaced || (put == Put::InPlace && write_into_output(output, text, size));
    const bool closed = close(output.fd) == 0;
    output.fd = -1;
    if (put == Put::Taken) return OutputWrite::Taken;
    return written && closed ? OutputWrite::Written : OutputWrite::Failed;
}
