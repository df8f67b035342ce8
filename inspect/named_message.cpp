#include "named_message.h"

#include <cstring>

namespace {

constexpr char ERROR_PREFIX[] = "ERROR: ";
constexpr std::size_t ERROR_PREFIX_LENGTH = sizeof ERROR_PREFIX - 1;

// What follows "ERROR: ", or the whole text when it has no such start.
const char* reason_of(const char* verdict)
{
    return std::strncmp(verdict, ERROR_PREFIX, ERROR_PREFIX_LENGTH) == 0 ? verdict + ERROR_PREFIX_LENGTH : verdict;
}

} // namespace

void name_message(Message& out, const char* name, const char* verdict)
{
    set_message(out, "%s%s: %s", ERROR_PREFIX, name, reason_of(verdict));
}

void name_line_message(Message& out, const char* name, int line, const char* verdict)
{
    if (line <= 0) set_message(out, "%s%s: %s", ERROR_PREFIX, name, reason_of(verdict));
    else set_message(out, "%s%s:%d: %s", ERROR_PREFIX, name, line, reason_of(verdict));
}
