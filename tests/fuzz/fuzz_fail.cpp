// In the fuzz targets no code they drive may end the process: every stage
// returns its verdict, and only the programs' drivers call fail(). A call
// that reaches it anyway is a finding, with the message it would have printed.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "fail.h"

void fail(const char* format, ...)
{
    std::fputs("fail() reached from a fuzz target: ", stderr);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::abort();
}
