#include "temporary_name.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr long LARGEST_PID = 2147483647;

// The value of the decimal number at `text`, which ends at `end` (the first
// byte that is not a digit); -1 for no digits, a leading zero or a value
// above `largest`.
long number_at(const char* text, const char*& end, long largest)
{
    end = text;
    long value = 0;
    while (*end >= '0' && *end <= '9') {
        if (value > (largest - (*end - '0')) / 10) return -1;
        value = value * 10 + (*end - '0');
        ++end;
    }
    const std::size_t digits = static_cast<std::size_t>(end - text);
    if (digits == 0 || (digits > 1 && text[0] == '0')) return -1;
    return value;
}

} // namespace

void put_temporary_name(char (&name)[TEMPORARY_NAME_CAPACITY], const char* prefix, long pid, int attempt)
{
    std::snprintf(name, sizeof name, "%s%ld.%d", prefix, pid, attempt);
}

long temporary_name_pid(const char* name, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0) return 0;
    const char* end = nullptr;
    const long pid = number_at(name + length, end, LARGEST_PID);
    if (pid <= 0 || *end != '.') return 0;
    const char* attempt_end = nullptr;
    if (number_at(end + 1, attempt_end, LARGEST_PID) < 0 || *attempt_end != '\0') return 0;
    return pid;
}
