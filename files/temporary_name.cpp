#include "temporary_name.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr long LARGEST_PID = 2147483647;

// Whether `text` begins with a decimal number of at most `largest` without
// a leading zero: its value in `value`, `end` at the first byte that is not
// a digit.
bool number_at(const char* text, const char*& end, long largest, long& value)
{
    end = text;
    value = 0;
    while (*end >= '0' && *end <= '9') {
        if (value > (largest - (*end - '0')) / 10) return false;
        value = value * 10 + (*end - '0');
        ++end;
    }
    const std::size_t digits = static_cast<std::size_t>(end - text);
    return digits != 0 && (digits == 1 || text[0] != '0');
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
    long pid = 0;
    if (!number_at(name + length, end, LARGEST_PID, pid) || pid == 0 || *end != '.') return 0;
    const char* attempt_end = nullptr;
    long attempt = 0;
    if (!number_at(end + 1, attempt_end, LARGEST_PID, attempt) || *attempt_end != '\0') return 0;
    return pid;
}
