#include "run_signals.h"

namespace {

constexpr int RUN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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
