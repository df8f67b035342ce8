// Every file a run opens is closed by the run itself: read from strace's
// trace of the calls that make and end descriptors, none opened is open
// when the process ends. quorin leaves what a failed run holds to the
// process end, so only its runs that succeed are held to this; every
// quorin-inspect run is, whatever it comes to. POSIX hosts with strace
// only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "inspect_support.h"
#include "test_support.h"

namespace {

bool can_trace()
{
    return on_path("strace") && probe_status({"strace", "-o", "/dev/null", "true"}) == 0;
}

// The descriptors above the standard three that the traced calls made and
// no close ended.
std::set<int> left_open(const std::string& trace)
{
    static const std::regex call(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+))");
    std::set<int> open;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1];
        const std::string args = m[2];
        const int result = std::stoi(m[3]);
        if (name == "close" && result == 0) open.erase(std::stoi(args));
        else if ((name == "open" || name == "openat" || name == "creat" || name == "dup" || name == "dup2" ||
                  name == "dup3" || name == "socket" || (name == "fcntl" && args.find("F_DUPFD") != std::string::npos)) &&
                 result > 2)
            open.insert(result);
        else if ((name == "pipe" || name == "pipe2") && result == 0)
            for (const int fd : {std::stoi(args.substr(1)), std::stoi(args.substr(args.find(',') + 1))}) open.insert(fd);
    }
    return open;
}

// The program run in `dir` under strace; its status, and what it left open.
struct Traced {
    int status;
    std::set<int> open;
};

Traced traced(const std::string& dir, const std::string& binary, const std::vector<std::string>& args)
{
    // In a sanitized build: LeakSanitizer cannot work under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> argv{"env", "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0",
                                  "strace", "-f", "-qq", "-o", dir + "/trace",
                                  "-e", "trace=open,openat,creat,dup,dup2,dup3,fcntl,pipe,pipe2,socket,close", binary};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = run_program(dir, argv);
    return {run.status, left_open(read_file(dir + "/trace"))};
}

std::string listed(const std::set<int>& fds)
{
    std::string text;
    for (const int fd : fds) text += " " + std::to_string(fd);
    return text;
}

TEST(Descriptors, EveryFileARunOpensItCloses)
{
    if (!can_trace()) GTEST_SKIP() << "no strace";
    Recorded recorded(TWO_WORDS, "20000");
    const std::string& dir = recorded.dir.path;
    write_file(dir + "/old.svf", "old\n");
    write_file(dir + "/bad.s0", "S1130000\n");
    write_file(dir + "/note.stk", TWO_WORDS + "\n2000h\n");
    const Traced quorin = traced(dir, QUORIN_BINARY, {"prog", "20000"});
    EXPECT_EQ(quorin.status, 0);
    EXPECT_EQ(listed(quorin.open), "") << "quorin prog 20000";
    const struct {
        std::vector<std::string> args;
        int status;
    } runs[] = {
        {{"prog.s0"}, 0},
        {{"--json", "prog.s0"}, 0},
        {{"--stk", "prog.stk", "--bank", "20000", "prog.s0"}, 0},
        {{"--stk", "prog.stk", "--bank", "2000", "prog.s0"}, 1},  // another bank: the words differ
        {{"--check-stk", "prog.stk", "--bank", "20000"}, 0},
        {{"--check-stk", "note.stk"}, 1},
        {{"--svf", "old.svf", "--xsvf", "new.xsvf", "--vcd", "new.vcd", "prog.s0"}, 0},
        {{"--svf", "old.svf", "--xsvf", "new.xsvf", "--vcd", "new.vcd", "prog.s0"}, 0},  // each replaced
        {{"--svf", "missing/o.svf", "prog.s0"}, 1},
        {{"bad.s0"}, 1},
        {{"missing.s0"}, 1},
    };
    for (const auto& run : runs) {
        std::string shown = "quorin-inspect";
        for (const std::string& arg : run.args) shown += " " + arg;
        SCOPED_TRACE(shown);
        const Traced inspect = traced(dir, QUORIN_INSPECT_BINARY, run.args);
        EXPECT_EQ(inspect.status, run.status);
        EXPECT_EQ(listed(inspect.open), "");
    }
}

} // namespace
