// The signals that interrupt a run which is writing files, for both
// programs: the set of them, a handler installed for each, and the one way
// both hold them back while a file must not be left part done. POSIX only.
#pragma once

#include <csignal>

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE.
sigset_t run_signal_set();

// `handler` for each of them, to run once (SA_RESETHAND) and not to hold
// its own signal back (SA_NODEFER), so that raising it again ends the run by
// that signal. A signal ignored when the run began (nohup) stays ignored.
void catch_run_signals(void (*handler)(int));

// Whether any of them waits, held back.
bool run_signal_pending();

// Holds them back; `saved` keeps what was blocked before, so that letting
// them through again never unblocks what a caller holds. errno is kept.
void hold_run_signals(sigset_t& saved);

// Lets them through as they were before hold_run_signals: one that came
// meanwhile is taken now. errno is kept.
void restore_run_signals(const sigset_t& saved);
