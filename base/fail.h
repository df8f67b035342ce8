// The one way a run ends in failure: the message on standard error, then
// exit status 1. Only the programs' drivers call it (quorin's run_quorin,
// quorin-inspect's main); the libraries return a verdict and a Message for
// them to print. Callers pass the whole message, line end included.
#pragma once

#include "printf_format.h"

[[noreturn]] void fail(const char* format, ...) PRINTF_FORMAT(1, 2);
