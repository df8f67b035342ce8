// The names that both programs' clean-up is held to, one table for both:
// which names in a folder a dead run left (removed), and which are anyone
// else's (kept), for hidden names beginning with `prefix`.
#pragma once

#include <string>
#include <utility>
#include <vector>

// `dead` is a process ID that is gone, `alive` one still running, and
// `other` the other program's prefix. True: the name stays.
inline std::vector<std::pair<std::string, bool>> dead_run_names(const std::string& prefix, const std::string& other,
                                                               const std::string& dead, const std::string& alive)
{
    return {
        {prefix + dead + ".0", false},
        {prefix + dead + ".42", false},
        {prefix + alive + ".0", true},  // a run still going
        {prefix + "1.0", true},
        {prefix + "0.0", true},  // 0 and -1 would name process groups, every process
        {prefix + "-1.0", true},
        {prefix + "0" + dead + ".0", true},  // not as a run writes it
        {prefix + "+" + dead + ".0", true},
        {prefix + "99999999999.0", true},  // past any process ID
        {prefix + dead + ".01", true},
        {prefix + dead + ".0x", true},
        {prefix + dead + ".0.bak", true},
        {prefix + dead + ".", true},
        {prefix + dead, true},
        {other + dead + ".0", true},  // the other program's
        {prefix.substr(1) + dead + ".0", true},
    };
}
