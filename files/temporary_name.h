// The hidden names of both programs' temporary files: PREFIX PID.N beside
// the file they are to become (".quorin." for quorin's output,
// ".quorin-inspect." for the exports), short whatever the file's own name
// (which may already take all that a file name may hold), and carrying the
// process ID of the run that made it, so that a later run can tell what a
// dead run left.
#pragma once

#include <cerrno>
#include <cstddef>

constexpr std::size_t TEMPORARY_NAME_CAPACITY = 48;
constexpr int TEMPORARY_ATTEMPTS = 100;

constexpr char QUORIN_TEMPORARY_PREFIX[] = ".quorin.";
constexpr char INSPECT_TEMPORARY_PREFIX[] = ".quorin-inspect.";

// The name of attempt `attempt` (0 and up) of the run with process ID `pid`.
void put_temporary_name(char (&name)[TEMPORARY_NAME_CAPACITY], const char* prefix, long pid, int attempt);

// The process ID in `name` when it is exactly such a name, else 0. Both
// numbers are decimal digits with no sign and no leading zero, the ID above
// 0 and at most 2147483647: whatever else a folder holds (".quorin-inspect.0.1",
// ".quorin-inspect.-1.0", ".quorin-inspect.12.0.bak") is never taken for a
// run's, and never gives kill() a process group or every process to name.
long temporary_name_pid(const char* name, const char* prefix);

// Tries the names of attempts 0, 1, ... of the run `pid` under `prefix`,
// each put in `name`, until `make` (a callable taking the name) makes a
// file under one: true, `name` holding it. False when `make` fails
// otherwise than by finding the name taken (EEXIST), errno as it left it,
// or when every attempt's name is taken.
template <typename Make>
bool take_temporary_name(char (&name)[TEMPORARY_NAME_CAPACITY], const char* prefix, long pid, Make make)
{
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        put_temporary_name(name, prefix, pid, attempt);
        if (make(static_cast<const char*>(name))) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}
