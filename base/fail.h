// The one way a run ends in failure: the message on standard error, then
// exit status 1. Callers pass the whole message, line end included.
#pragma once

[[noreturn]] void fail(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
