#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "fail.h"
#include "fuzz_fail.h"

FailCatcher fail_catcher;

void fail(const char* format, ...)
{
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!fail_catcher.armed) std::abort();
    fail_catcher.message = text;
    std::longjmp(fail_catcher.jump, 1);
}
