// The signals that interrupt a run which is writing files, for both
// programs: the set of them, and a handler installed for each. POSIX only.
#pragma once

#include <csignal>

// SIGINT, SIGTERM, SIGHUP and SIGPIPE.
sigset_t run_signal_set();

// `handler` for each of them, to run once (SA_RESETHAND) and not to hold
// its own signal back (SA_NODEFER), so that raising it again ends the run by
// that signal. A signal ignored when the run began (nohup) stays ignored.
void catch_run_signals(void (*handler)(int));

// Whether any of them waits, held back.
bool run_signal_pending();
