#include "hidden_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>  // renameat

#include "dead_runs.h"
#include "file_identity.h"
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

// Finds a free hidden name for `make` (which creates or links a file under
// it, false with errno when it cannot) and records it for the handler.
bool take_name(int folder_fd, bool (*make)(int folder_fd, const char* name, int& fd), int& fd)
{
    sigset_t saved;
    hold_run_signals(saved);
    catch_signals();
    const bool made = take_temporary_name(hidden, QUORIN_TEMPORARY_PREFIX, static_cast<long>(getpid()),
                                          [&](const char* name) { return make(folder_fd, name, fd); });
    if (made) {
        hidden_folder = folder_fd;
        named = 1;
    }
    restore_run_signals(saved);
    return made;
}

} // namespace

int create_hidden_file(int folder_fd)
{
    int fd = -1;
    take_name(
        folder_fd,
        [](int folder, const char* name, int& made) {
            made = create_live_file(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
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

HiddenRename rename_hidden_name(int fd, const char* last)
{
    sigset_t saved;
    hold_run_signals(saved);
    const bool ours = named != 0 && name_is_file(hidden_folder, hidden, fd);
    const bool renamed = ours && renameat(hidden_folder, hidden, hidden_folder, last) == 0;
    // A rename that failed because the name went meanwhile is a taking too.
    const bool taken = !ours || (!renamed && !name_is_file(hidden_folder, hidden, fd));
    if (ours && !renamed && !taken) unlinkat(hidden_folder, hidden, 0);
    named = 0;
    restore_run_signals(saved);
    return renamed ? HiddenRename::Renamed : taken ? HiddenRename::Taken : HiddenRename::Failed;
}

void remove_hidden_name()
{
    sigset_t saved;
    hold_run_signals(saved);
    if (named != 0) unlinkat(hidden_folder, hidden, 0);
    named = 0;
    restore_run_signals(saved);
}
