#include "named_message.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char ERROR_PREFIX[] = "ERROR: ";
constexpr std::size_t ERROR_PREFIX_LENGTH = sizeof ERROR_PREFIX - 1;
constexpr char LINE_PREFIX[] = "line ";
constexpr std::size_t LINE_PREFIX_LENGTH = sizeof LINE_PREFIX - 1;

// What follows "ERROR: ", or the whole text when it has no such start.
const char* reason_of(const char* verdict)
{
    return std::strncmp(verdict, ERROR_PREFIX, ERROR_PREFIX_LENGTH) == 0 ? verdict + ERROR_PREFIX_LENGTH : verdict;
}

} // namespace

void name_message(Message& out, const char* name, const char* verdict)
{
    const char* reason = reason_of(verdict);
    if (std::strncmp(reason, LINE_PREFIX, LINE_PREFIX_LENGTH) == 0) {
        const char* digits = reason + LINE_PREFIX_LENGTH;
        char* end = nullptr;
        const unsigned long line = std::strtoul(digits, &end, 10);
        if (end != digits && *digits >= '0' && *digits <= '9' && end[0] == ':' && end[1] == ' ') {
            set_message(out, "%s%s:%lu: %s", ERROR_PREFIX, name, line, end + 2);
            return;
        }
    }
    set_message(out, "%s%s: %s", ERROR_PREFIX, name, reason);
}

void name_line_message(Message& out, const char* name, int line, const char* verdict)
{
    if (line <= 0) set_message(out, "%s%s: %s", ERROR_PREFIX, name, reason_of(verdict));
    else set_message(out, "%s%s:%d: %s", ERROR_PREFIX, name, line, reason_of(verdict));
}
