#include "hidden_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>  // renameat

#include "run_signals.h"
#include "temporary_name.h"

namespace {

// What the signal handler reads: set only with the handled signals blocked.
int hidden_folder = -1;
char hidden[TEMPORARY_NAME_CAPACITY];
volatile sig_atomic_t named = 0;
bool catching = false;

// Installed to run once (SA_RESETHAND) and not to hold its own signal back
// (SA_NODEFER), so that raising it again ends the run by that signal, with
// the status a caller expects of an interrupted program.
extern "C" void on_signal(int number)
{
    if (named != 0) unlinkat(hidden_folder, hidden, 0);
    named = 0;
    raise(number);
}

void catch_signals()
{
    if (catching) return;
    catching = true;
    catch_run_signals(on_signal);
}

void block_signals(bool block)
{
    const sigset_t set = run_signal_set();
    const int saved = errno;
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
    errno = saved;
}

// Finds a free hidden name for `make` (which creates or links a file under
// it, false with errno when it cannot) and records it for the handler.
bool take_name(int folder_fd, bool (*make)(int folder_fd, const char* name, int& fd), int& fd)
{
    block_signals(true);
    catch_signals();
    const bool made = take_temporary_name(hidden, QUORIN_TEMPORARY_PREFIX, static_cast<long>(getpid()),
                                          [&](const char* name) { return make(folder_fd, name, fd); });
    if (made) {
        hidden_folder = folder_fd;
        named = 1;
    }
    block_signals(false);
    return made;
}

} // namespace

int create_hidden_file(int folder_fd)
{
    int fd = -1;
    take_name(
        folder_fd,
        [](int folder, const char* name, int& made) {
            made = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return made != -1;
        },
        fd);
    return fd;
}

bool link_hidden_name(int folder_fd, int fd)
{
    return take_name(
        folder_fd,
        [](int folder, const char* name, int& unnamed) { return link_unnamed_file(unnamed, folder, name); },
        fd);
}

bool rename_hidden_name(int fd, const char* last)
{
    block_signals(true);
    struct stat mine;
    struct stat there;
    const bool ours = named != 0 && fstat(fd, &mine) == 0 &&
                      fstatat(hidden_folder, hidden, &there, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_dev == there.st_dev &&
                      mine.st_ino == there.st_ino;
    const bool renamed = ours && renameat(hidden_folder, hidden, hidden_folder, last) == 0;
    if (ours && !renamed) unlinkat(hidden_folder, hidden, 0);
    named = 0;
    block_signals(false);
    return renamed;
}

void remove_hidden_name()
{
    block_signals(true);
    if (named != 0) unlinkat(hidden_folder, hidden, 0);
    named = 0;
    block_signals(false);
}
