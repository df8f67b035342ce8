// The names that both programs' clean-up is held to, one table for both:
// which files in a folder a dead run left (removed), and which are anyone
// else's (kept), for hidden names beginning with `prefix`. A run's own file
// is one it holds a lock on; its process ID decides nothing, as a run in
// another PID namespace may carry any number.
#pragma once

#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

struct LeftName {
    std::string name;
    bool held;  // a lock is held on it, as a live run holds its files
    bool kept;
};

// `dead` is a process ID that is gone, `alive` one still running, and
// `other` the other program's prefix.
inline std::vector<LeftName> dead_run_names(const std::string& prefix, const std::string& other,
                                            const std::string& dead, const std::string& alive)
{
    return {
        {prefix + dead + ".0", false, false},
        {prefix + dead + ".42", false, false},
        {prefix + dead + ".7", true, true},  // a live run of another PID namespace
        {prefix + alive + ".0", true, true},
        {prefix + alive + ".3", false, false},  // a live process's number, but a file no one holds
        {prefix + "1.0", false, false},
        {prefix + "0.0", false, true},  // 0 and -1 are no run's number
        {prefix + "-1.0", false, true},
        {prefix + "0" + dead + ".0", false, true},  // not as a run writes it
        {prefix + "+" + dead + ".0", false, true},
        {prefix + "99999999999.0", false, true},  // past any process ID
        {prefix + dead + ".01", false, true},
        {prefix + dead + ".0x", false, true},
        {prefix + dead + ".0.bak", false, true},
        {prefix + dead + ".", false, true},
        {prefix + dead, false, true},
        {other + dead + ".0", false, true},  // the other program's
        {prefix.substr(1) + dead + ".0", false, true},
    };
}

// Each held name's file open with a shared lock on it, as a live run holds
// its own; the descriptors, to close once the run is over.
inline std::vector<int> hold_names(const std::string& folder, const std::vector<LeftName>& names)
{
    std::vector<int> held;
    for (const LeftName& left : names) {
        if (!left.held) continue;
        const int fd = open((folder + "/" + left.name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd != -1 && flock(fd, LOCK_SH) == 0) held.push_back(fd);
    }
    return held;
}

inline void let_go(const std::vector<int>& held)
{
    for (int fd : held) close(fd);
}
