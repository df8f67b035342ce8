#include "run_signals.h"

#include <cerrno>

namespace {

// SIGQUIT too: Ctrl-\ would otherwise end a run in the middle of a write.
constexpr int RUN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

} // namespace

sigset_t run_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : RUN_SIGNALS) sigaddset(&set, number);
    return set;
}

void catch_run_signals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int number : RUN_SIGNALS) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    }
}

bool run_signal_pending()
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int number : RUN_SIGNALS)
        if (sigismember(&pending, number) == 1) return true;
    return false;
}

void hold_run_signals(sigset_t& saved)
{
    const int error = errno;
    const sigset_t set = run_signal_set();
    sigprocmask(SIG_BLOCK, &set, &saved);
    errno = error;
}

void restore_run_signals(const sigset_t& saved)
{
    const int error = errno;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    errno = error;
}
