#include "hidden_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "dead_runs.h"
#include "run_signals.h"
#include "temporary_name.h"

namespace {

constexpr const char* PREFIX = QUORIN_TEMPORARY_PREFIX;
constexpr std::size_t PREFIX_LENGTH = sizeof QUORIN_TEMPORARY_PREFIX - 1;
constexpr int ATTEMPTS = 100;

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
    bool made = false;
    for (int attempt = 0; attempt < ATTEMPTS && !made; ++attempt) {
        put_temporary_name(hidden, PREFIX, static_cast<long>(getpid()), attempt);
        made = make(folder_fd, hidden, fd);
        if (!made && errno != EEXIST) break;
    }
    if (made) {
        hidden_folder = folder_fd;
        named = 1;
    }
    block_signals(false);
    return made;
}

// The process ID a hidden name carries; 0 for any other name.
long pid_in(const char* name)
{
    if (std::strncmp(name, PREFIX, PREFIX_LENGTH) != 0) return 0;
    const char* at = name + PREFIX_LENGTH;
    long pid = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (pid > (INT_MAX - 9) / 10) return 0;
        pid = pid * 10 + (*at - '0');
    }
    if (*at != '.' || at[1] < '0' || at[1] > '9') return 0;
    for (++at; *at >= '0' && *at <= '9'; ++at) {
    }
    return *at == '\0' ? pid : 0;
}

// EPERM: alive, another user's.
bool running(long pid)
{
    return pid != static_cast<long>(getpid()) && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

void remove_dead_runs_names(int folder_fd)
{
    remove_dead_runs_entries(folder_fd, [](int, const char* name) {
        const long pid = pid_in(name);
        return pid > 0 && !running(pid);
    });
}

int create_hidden_file(int folder_fd)
{
    int fd = -1;
    take_name(
        folder_fd,
        [](int folder, const char* name, int& made) {
            made = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return made >= 0;
        },
        fd);
    return fd;
}

bool link_hidden_name(int folder_fd, int fd)
{
    return take_name(
        folder_fd,
        [](int folder, const char* name, int& unnamed) {
            char self[40];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed);
            return linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0;
        },
        fd);
}

bool rename_hidden_name(int fd, const char* last)
{
    block_signals(true);
    bool renamed = false;
    if (named != 0) {
        struct stat mine;
        struct stat there;
        const bool ours = fstat(fd, &mine) == 0 && fstatat(hidden_folder, hidden, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                          mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
        renamed = ours && renameat(hidden_folder, hidden, hidden_folder, last) == 0;
        if (ours && !renamed) unlinkat(hidden_folder, hidden, 0);
        named = 0;
    }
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
