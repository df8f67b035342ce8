// Runs that write the same files at once, as build systems start them: make
// -j with a rule of several targets that are not grouped runs its recipe
// once per target, twenty runs at once, and the races made to happen every
// time by holding one run back in a system call under strace while another
// runs whole: two runs making one new file, a run interrupted while another
// replaces its files, a run in another PID namespace cleaning up the folder,
// a temporary file taken from a run. POSIX hosts only; the held-back cases
// need strace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inspect_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string INSPECT = QUORIN_INSPECT_BINARY;
const std::string BLINK = read_file(EXAMPLES_DIR "/blink.stk");
const char* const KINDS[] = {"svf", "xsvf", "vcd"};

bool can_trace() { return on_path("strace") && probe_status({"strace", "-o", "/dev/null", "true"}) == 0; }

// The exports of a.s0 (two words) and b.s0 (blink) as o.svf, o.xsvf and
// o.vcd, each as a run writes it: what a folder must end with, worked out
// by runs that had the folder to themselves.
struct Exports {
    TempDir dir;
    std::string a[3];
    std::string b[3];
    Exports()
    {
        for (const auto& [name, stk] : {std::pair<std::string, std::string>{"a", TWO_WORDS}, {"b", BLINK}}) {
            write_file(dir.file(name + ".stk"), stk);
            EXPECT_EQ(run_quorin_binary(dir.path, {name, "2000"}).status, 0);
        }
        for (int round = 0; round < 2; ++round) {
            const char* input = round == 0 ? "a.s0" : "b.s0";
            EXPECT_EQ(inspect(dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", input}).status, 0);
            for (int k = 0; k < 3; ++k) (round == 0 ? a : b)[k] = read_file(dir.file(std::string("o.") + KINDS[k]));
        }
        EXPECT_NE(a[0], b[0]);
    }
    // A folder with both recordings, ready for runs.
    void inputs_into(const std::string& folder) const
    {
        for (const char* name : {"a.s0", "b.s0"}) write_file(folder + "/" + name, read_file(dir.file(name)));
    }
};

const Exports& exports()
{
    static const Exports made;
    return made;
}

std::string text_of(const std::string& bytes, int kind)
{
    if (bytes == exports().a[kind]) return "a's";
    if (bytes == exports().b[kind]) return "b's";
    if (bytes == std::string("old ") + KINDS[kind] + "\n") return "the old text";
    return std::to_string(bytes.size()) + " other bytes";
}

void expect_exports(const std::string& dir, const char* whose)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(text_of(read_file(dir + "/o." + KINDS[k]), k), whose) << KINDS[k];
}

void write_old_files(const std::string& dir)
{
    for (const char* kind : KINDS) write_file(dir + "/o." + kind, std::string("old ") + kind + "\n");
}

std::vector<std::string> hidden_names(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// `argv` started in `dir` with the signals of a fresh process, `env` set
// (NAME=VALUE), standard output to /dev/null and standard error to `err`.
// Under strace, LeakSanitizer (in a sanitized build) cannot work.
pid_t start(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& err)
{
    const pid_t child = fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        for (const std::string& setting : env) putenv(strdup(setting.c_str()));
        const int null = open("/dev/null", O_RDWR);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    EXPECT_GT(child, 0);
    return child;
}

// `program` and its arguments under strace with the one injection given.
std::vector<std::string> traced(const std::string& inject, std::vector<std::string> program)
{
    program.insert(program.begin(), {"strace", "-f", "-o", "/dev/null", "-e", "inject=" + inject});
    return program;
}

int wait_for(pid_t child)
{
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
}

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// Waits until `dir` holds the hidden name of `prefix` that ends in
// `.index` (the run held back has made it and reached the call it is held
// in), then a moment more; the process ID it carries.
pid_t held_run(const std::string& dir, const std::string& prefix, int index)
{
    const std::string end = "." + std::to_string(index);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        for (const std::string& name : hidden_names(dir, prefix))
            if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return static_cast<pid_t>(std::stol(name.substr(prefix.size())));
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no hidden name " << prefix << "PID" << end;
    return -1;
}

std::vector<std::string> export_args(const char* input)
{
    return {INSPECT, "--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", input};
}

// make -j with a rule of several targets that are not grouped runs the
// recipe once for each target, all at once: on a clean build every run
// makes the same new files. Each build must pass, clean and after a change
// of the stacked file, every time.
TEST(ParallelRuns, MakeWithTargetsNotGroupedBuildsEveryTime)
{
    if (!on_path("make")) GTEST_SKIP() << "needs make";
    TempDir dir;
    write_file(dir.file("Makefile"), "all: prog.svf prog.xsvf prog.vcd\n"
                                     "prog.s0: prog.stk\n"
                                     "\t'" QUORIN_BINARY "' prog 2000\n"
                                     "prog.svf prog.xsvf prog.vcd: prog.s0\n"
                                     "\t'" + INSPECT + "' --svf prog.svf --xsvf prog.xsvf --vcd prog.vcd prog.s0\n");
    TempDir reference;
    std::string expected[2][3];
    for (int version = 0; version < 2; ++version) {
        write_file(reference.file("prog.stk"), version == 0 ? BLINK : TWO_WORDS);
        ASSERT_EQ(run_quorin_binary(reference.path, {"prog", "2000"}).status, 0);
        ASSERT_EQ(inspect(reference.path, {"--svf", "prog.svf", "--xsvf", "prog.xsvf", "--vcd", "prog.vcd", "prog.s0"})
                      .status,
                  0);
        for (int k = 0; k < 3; ++k) expected[version][k] = read_file(reference.file(std::string("prog.") + KINDS[k]));
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const char* name : {"prog.s0", "prog.svf", "prog.xsvf", "prog.vcd"}) fs::remove(dir.file(name));
        write_file(dir.file("prog.stk"), BLINK);
        const RunResult clean = run_program(dir.path, {"make", "-s", "-j3"});
        ASSERT_EQ(clean.status, 0) << clean.err;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(read_file(dir.file(std::string("prog.") + KINDS[k])) == expected[0][k]);
        // An edit after the last build, however close in time.
        write_file(dir.file("prog.stk"), TWO_WORDS);
        const auto later = fs::last_write_time(dir.file("prog.svf")) + std::chrono::seconds(1);
        fs::last_write_time(dir.file("prog.stk"), later);
        const RunResult again = run_program(dir.path, {"make", "-s", "-j3"});
        ASSERT_EQ(again.status, 0) << again.err;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(read_file(dir.file(std::string("prog.") + KINDS[k])) == expected[1][k]);
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
}

// Twenty runs at once onto the same three exports, new, old, or old with a
// second hard link (written in place, each run in its turn), by unnamed or
// hidden temporaries: every run succeeds, and each file is one run's whole
// text.
TEST(ParallelRuns, TwentyRunsAtOnceAllSucceed)
{
    enum class Before { New, Old, Linked };
    for (const Before before : {Before::New, Before::Old, Before::Linked})
        for (const bool named : {false, true}) {
            const bool old = before != Before::New;
            const char* what = before == Before::New ? "new files" : before == Before::Old ? "old files" : "linked files";
            SCOPED_TRACE(std::string(what) + (named ? ", hidden temporaries" : ""));
            TempDir dir;
            TempDir logs;
            exports().inputs_into(dir.path);
            for (int round = 0; round < 8; ++round) {
                for (const char* kind : KINDS) {
                    fs::remove(dir.file(std::string("o.") + kind));
                    fs::remove(dir.file(std::string("o.") + kind + ".link"));
                }
                if (old) write_old_files(dir.path);
                if (before == Before::Linked)
                    for (const char* kind : KINDS)
                        fs::create_hard_link(dir.file(std::string("o.") + kind),
                                             dir.file(std::string("o.") + kind + ".link"));
                std::vector<pid_t> runs;
                std::vector<std::string> env;
                if (named) env.push_back("QUORIN_INSPECT_NAMED_TEMPORARIES=1");
                for (int i = 0; i < 20; ++i)
                    runs.push_back(start(dir.path, export_args(i % 2 == 0 ? "a.s0" : "b.s0"), env,
                                         logs.file(std::to_string(i))));
                for (int i = 0; i < 20; ++i)
                    EXPECT_TRUE(exited_with(wait_for(runs[i]), 0)) << read_file(logs.file(std::to_string(i)));
                for (int k = 0; k < 3; ++k) {
                    const std::string name = dir.file(std::string("o.") + KINDS[k]);
                    const std::string whose = text_of(read_file(name), k);
                    EXPECT_TRUE(whose == "a's" || whose == "b's") << KINDS[k] << ": " << whose;
                    if (before == Before::Linked) EXPECT_TRUE(fs::equivalent(name, name + ".link"));
                }
                EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
            }
        }
}

// A write in place waits while another holds the file, and tries again at
// most once a millisecond: a run kept waiting does not spin on the lock.
TEST(ParallelRuns, AWriteInPlaceWaitsItsTurnWithoutSpinning)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    Recorded recorded(TWO_WORDS, "2000");
    write_file(recorded.dir.file("o.svf"), "old\n");
    fs::create_hard_link(recorded.dir.file("o.svf"), recorded.dir.file("other.svf"));
    const int holder = open(recorded.dir.file("o.svf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(holder, -1);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    constexpr auto HELD = std::chrono::milliseconds(400);
    const auto start = std::chrono::steady_clock::now();
    std::thread release([holder, HELD] {
        std::this_thread::sleep_for(HELD);
        flock(holder, LOCK_UN);
    });
    const char* asan = std::getenv("ASAN_OPTIONS");
    const RunResult run = run_program(
        recorded.dir.path, {"env", "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0",
                            "strace", "-f", "-e", "trace=flock", "-o", "trace", INSPECT, "--svf", "o.svf", "prog.s0"});
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    release.join();
    close(holder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file(recorded.dir.file("other.svf")), "old\n") << "the new text in the file's other name";
    EXPECT_GE(waited, HELD.count());
    std::istringstream trace(read_file(recorded.dir.file("trace")));
    long tries = 0;
    for (std::string line; std::getline(trace, line);) tries += line.find("LOCK_EX") != std::string::npos;
    EXPECT_GE(tries, 2) << "the run did not wait for its turn";
    EXPECT_LE(tries, waited + 2) << "tried more often than once a millisecond";
}

// A run held back just before it renames its new files in (by hidden names)
// while a second run makes the same files whole: the first then finds
// files where there were none, replaces them, and is the last to finish:
// its files stay.
TEST(ParallelRuns, TwoRunsMakingOneNewFileBothSucceedTheLastWins)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    TempDir dir;
    TempDir logs;
    exports().inputs_into(dir.path);
    const pid_t first = start(dir.path, traced("renameat2:delay_enter=3000000:when=1", export_args("a.s0")),
                              {"QUORIN_INSPECT_NAMED_TEMPORARIES=1"}, logs.file("first"));
    held_run(dir.path, ".quorin-inspect.", 2);
    const RunResult second = inspect(dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "b.s0"});
    EXPECT_EQ(second.status, 0) << second.err;
    expect_exports(dir.path, "b's");
    EXPECT_TRUE(exited_with(wait_for(first), 0)) << read_file(logs.file("first"));
    EXPECT_EQ(read_file(logs.file("first")), "");
    expect_exports(dir.path, "a's");
    EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
}

// A run held back just after its first replacement (an exchange of names,
// a second link and a rename, or a new file's rename onto nothing) and sent
// SIGTERM there, while a second run replaces every file and exits 0. The
// first then replaces the other two, sees the signal and undoes what it did:
// only what is still its own. The second run's files stay, all three.
TEST(ParallelRuns, AnInterruptedRunUndoesOnlyWhatIsStillItsOwn)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    struct Case {
        const char* title;
        const char* inject;
        bool named;
        int hidden;  // the last hidden name made before the call the run is held back in
        bool old;    // old files there before the runs
    };
    const Case cases[] = {
        {"an exchange of names", "renameat2:delay_exit=3000000:when=1", false, 0, true},
        {"a second link and a rename", "renameat:delay_exit=3000000:when=1", true, 3, true},
        {"a new file renamed onto nothing", "renameat2:delay_exit=3000000:when=1", true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        TempDir logs;
        exports().inputs_into(dir.path);
        if (c.old) write_old_files(dir.path);
        std::vector<std::string> env;
        if (c.named) env.push_back("QUORIN_INSPECT_NAMED_TEMPORARIES=1");
        const pid_t first = start(dir.path, traced(c.inject, export_args("a.s0")), env, logs.file("first"));
        const pid_t held = held_run(dir.path, ".quorin-inspect.", c.hidden);
        ASSERT_GT(held, 0);
        EXPECT_EQ(kill(held, SIGTERM), 0);
        const RunResult second = inspect(dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "b.s0"});
        EXPECT_EQ(second.status, 0) << second.err;
        const int status = wait_for(first);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        expect_exports(dir.path, "b's");
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
}

// A run in another PID namespace (a container sharing the folder) cleans
// up the folder while a run here is held back with its hidden files made:
// their process ID means nothing there, and the files stay, as the run
// holds them. The run then puts its files in place and exits 0.
TEST(ParallelRuns, ARunInAnotherPidNamespaceLeavesALiveRunsFiles)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    if (geteuid() != 0 || !on_path("unshare") || probe_status({"unshare", "-p", "-f", "true"}) != 0)
        GTEST_SKIP() << "needs root and PID namespaces";
    {
        SCOPED_TRACE("the exports");
        TempDir dir;
        TempDir logs;
        exports().inputs_into(dir.path);
        write_old_files(dir.path);
        const pid_t first = start(dir.path, traced("renameat:delay_enter=3000000:when=1", export_args("a.s0")),
                                  {"QUORIN_INSPECT_NAMED_TEMPORARIES=1"}, logs.file("first"));
        held_run(dir.path, ".quorin-inspect.", 3);
        const RunResult other = run_program(dir.path, {"unshare", "-p", "-f", INSPECT, "--svf", "other.svf", "b.s0"});
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_TRUE(exited_with(wait_for(first), 0)) << read_file(logs.file("first"));
        expect_exports(dir.path, "a's");
        EXPECT_EQ(read_file(dir.file("other.svf")).rfind("! b.s0 ", 0), 0u);
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
    {
        // Held after its first exchange, the old file under its hidden name,
        // and sent SIGTERM: its undo still finds the old file there.
        SCOPED_TRACE("the exports by unnamed temporaries, interrupted");
        TempDir dir;
        TempDir logs;
        exports().inputs_into(dir.path);
        write_old_files(dir.path);
        const pid_t first =
            start(dir.path, traced("renameat2:delay_exit=3000000:when=1", export_args("a.s0")), {}, logs.file("first"));
        const pid_t held = held_run(dir.path, ".quorin-inspect.", 0);
        ASSERT_GT(held, 0);
        EXPECT_EQ(kill(held, SIGTERM), 0);
        const RunResult other = run_program(dir.path, {"unshare", "-p", "-f", INSPECT, "--svf", "other.svf", "b.s0"});
        EXPECT_EQ(other.status, 0) << other.err;
        const int status = wait_for(first);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        expect_exports(dir.path, "the old text");
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("quorin's recording");
        TempDir dir;
        TempDir logs;
        write_file(dir.file("prog.stk"), BLINK);
        write_file(dir.file("other.stk"), TWO_WORDS);
        write_file(dir.file("prog.s0"), "old\n");
        struct stat before;
        ASSERT_EQ(stat(dir.file("prog.s0").c_str(), &before), 0);
        const pid_t first =
            start(dir.path, traced("renameat:delay_enter=3000000:when=1", {QUORIN_BINARY, "prog", "2000"}),
                  {"QUORIN_NAMED_TEMPORARIES=1"}, logs.file("first"));
        held_run(dir.path, ".quorin.", 0);
        const RunResult other = run_program(dir.path, {"unshare", "-p", "-f", QUORIN_BINARY, "other", "2000"});
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_TRUE(exited_with(wait_for(first), 0)) << read_file(logs.file("first"));
        struct stat after;
        ASSERT_EQ(stat(dir.file("prog.s0").c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place: its temporary file was taken";
        EXPECT_EQ(read_file(dir.file("prog.s0")).size(), 114700u);
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
}

// A temporary file removed from under a run held back before it puts the
// file in place: the run fails with one line that says so, and leaves the
// exports as they were (quorin's recording empty, as every failure leaves it).
TEST(ParallelRuns, ARunWhoseTemporaryIsTakenFailsAndSaysSo)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    struct Case {
        const char* title;
        bool quorin;
        const char* inject;
        bool named;
        int hidden;
    };
    const Case cases[] = {
        {"an export, before its exchange", false, "renameat2:delay_enter=3000000:when=1", false, 0},
        {"an export, before its rename", false, "renameat:delay_enter=3000000:when=1", true, 3},
        {"quorin's recording, before its rename", true, "renameat:delay_enter=3000000:when=1", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        TempDir logs;
        exports().inputs_into(dir.path);
        write_old_files(dir.path);
        write_file(dir.file("prog.stk"), BLINK);
        write_file(dir.file("prog.s0"), "old\n");
        const std::string prefix = c.quorin ? ".quorin." : ".quorin-inspect.";
        std::vector<std::string> env;
        if (c.named) env.push_back(c.quorin ? "QUORIN_NAMED_TEMPORARIES=1" : "QUORIN_INSPECT_NAMED_TEMPORARIES=1");
        const std::vector<std::string> program =
            c.quorin ? std::vector<std::string>{QUORIN_BINARY, "prog", "2000"} : export_args("a.s0");
        const pid_t first = start(dir.path, traced(c.inject, program), env, logs.file("first"));
        const pid_t held = held_run(dir.path, prefix, c.hidden);
        ASSERT_GT(held, 0);
        // The first name a run takes is its first file's.
        ASSERT_TRUE(fs::remove(dir.file(prefix + std::to_string(held) + ".0")));
        EXPECT_TRUE(exited_with(wait_for(first), 1));
        if (c.quorin) {
            EXPECT_EQ(read_file(logs.file("first")),
                      "ERROR: can't write output file prog.s0: another process removed its temporary file\n");
            EXPECT_EQ(read_file(dir.file("prog.s0")), "");
        } else {
            EXPECT_EQ(read_file(logs.file("first")),
                      "ERROR: can't write output file o.svf: another process removed its temporary file\n");
            expect_exports(dir.path, "the old text");
        }
        EXPECT_EQ(hidden_names(dir.path, ".quorin"), std::vector<std::string>{});
    }
}

} // namespace
