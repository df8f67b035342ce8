// quorin's output under what happens around a run: a second run on the same
// root at the same time, a signal at any moment, a FIFO whose reader goes
// away, the hidden names a killed run leaves; and the files it writes as cp
// treats them, replaced by a rename or written in place. POSIX hosts only:
// the tests fork, signal, link, mount and change users.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "dead_run_names.h"
#include "run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string BLINK = read_file(EXAMPLES_DIR "/blink.stk");

// The recording of `stk` with BANK_ADDR 2000, made in memory: what a run
// must leave, worked out without any file handling.
std::string recording_of(std::string stk)
{
    auto table = std::make_unique<WordTable>();
    auto image = std::make_unique<ClockImage>();
    auto text = std::make_unique<SRecordText>();
    mark_table_empty(*table);
    std::FILE* input = memory_stream(stk);
    Fault error;
    const bool made = make_recording(input, 0x2000, *table, *image, *text, error);
    std::fclose(input);
    return made ? std::string(text->chars.data(), text->chars.size()) : std::string();
}

const std::string NEW = recording_of(BLINK);
const std::string OLD = recording_of(TWO_WORDS);  // another whole recording, for the file that was there

// The hidden names of quorin's temporary files under `dir`, sub-folders
// included.
std::vector<std::string> hidden_names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".quorin.", 0) == 0) names.push_back(entry.path().string());
    }
    return names;
}

// quorin prog 2000 started in `dir`, signals as a fresh process has them
// (SIGPIPE ignored if asked, as under systemd), standard error to `err`;
// `traced`, stopped at its exec for the caller to trace.
pid_t start_quorin(const std::string& dir, bool named, bool ignore_sigpipe = false,
                   const std::string& err = "/dev/null", bool traced = false)
{
    const pid_t child = fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
        if (ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
        const rlimit no_core{0, 0};  // SIGQUIT ends a run with a core dump
        setrlimit(RLIMIT_CORE, &no_core);
        if (named)
            setenv("QUORIN_NAMED_TEMPORARIES", "1", 1);
        else
            unsetenv("QUORIN_NAMED_TEMPORARIES");
        const int null = open("/dev/null", O_RDWR);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        if (traced) {
            // LeakSanitizer, in a sanitized build, cannot work under ptrace.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        }
        execl(QUORIN_BINARY, QUORIN_BINARY, "prog", "2000", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_GT(child, 0);
    return child;
}

// The wait status of `child`; -1 when it was still running after `seconds`
// (it is then killed).
int wait_within(pid_t child, double seconds)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return status;
}

bool exited_with(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

// A run stopped by ptrace after each of its own system calls (from the
// first, an fcntl that holds the standard descriptors, on; the loader's and
// a sanitizer's before it are no part of the run) and let go at the
// `after`th with `signal_number` pending: the signal comes at that moment
// whatever the machine's load, as soon as the run may take it. `sent` says
// whether the run got that far. The wait status; -1 when the run could not
// be traced.
int signal_after(const std::string& dir, bool named, int after, int signal_number, bool& sent)
{
    sent = false;
    const pid_t child = start_quorin(dir, named, false, "/dev/null", true);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;  // at its exec
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) return -1;
    bool own = false;  // the run's own system calls have begun
    int calls = 0;
    int pending = 0;   // a signal that stopped the run, handed back to it
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, pending) != 0) return -1;
        pending = 0;
        if (waitpid(child, &status, 0) != child) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pending = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) return -1;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_fcntl) own = true;
        if (info.op != PTRACE_SYSCALL_INFO_EXIT || !own || calls++ < after) continue;
        sent = true;
        kill(child, signal_number);
        ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        return wait_within(child, 20);
    }
}

std::string describe(const std::string& bytes)
{
    if (bytes.empty()) return "empty";
    if (bytes == NEW) return "the new recording";
    if (bytes == OLD) return "the old recording";
    return std::to_string(bytes.size()) + " bytes beginning \"" + bytes.substr(0, 12) + "\"";
}

// How prog.s0 is there before the runs: the ways to the file that a run
// takes differently (replaced by a rename, through a link, in place).
struct Layout {
    const char* title;
    bool named;  // hidden temporaries instead of unnamed ones
    void (*setup)(const TempDir& dir);
    const char* recording;  // where the recording lands
};

const Layout LAYOUTS[] = {
    {"no file yet", false, [](const TempDir&) {}, "prog.s0"},
    {"an old file", false, [](const TempDir& dir) { write_file(dir.file("prog.s0"), OLD); }, "prog.s0"},
    {"an old file, by a hidden temporary", true, [](const TempDir& dir) { write_file(dir.file("prog.s0"), OLD); },
     "prog.s0"},
    {"a symbolic link into another folder", false,
     [](const TempDir& dir) {
         fs::create_directory(dir.file("out"));
         write_file(dir.file("out/real.s0"), OLD);
         fs::create_symlink("out/real.s0", dir.file("prog.s0"));
     },
     "out/real.s0"},
    // Written in place: the other name must see it too.
    {"a file with a second hard link", false,
     [](const TempDir& dir) {
         write_file(dir.file("other.s0"), OLD);
         fs::create_hard_link(dir.file("other.s0"), dir.file("prog.s0"));
     },
     "other.s0"},
};

// Two runs at once on one root, as make -j runs a rule of two targets:
// each time the file ends as one whole recording, never one run's bytes
// after the other's.
TEST(OutputRace, TwoRunsAtOnceLeaveOneWholeRecording)
{
    constexpr int ROUNDS = 60;
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.title);
        TempDir dir;
        write_file(dir.file("prog.stk"), BLINK);
        layout.setup(dir);
        for (int round = 0; round < ROUNDS; ++round) {
            const pid_t first = start_quorin(dir.path, layout.named);
            const pid_t second = start_quorin(dir.path, layout.named);
            EXPECT_TRUE(exited_with(wait_within(first, 20), 0));
            EXPECT_TRUE(exited_with(wait_within(second, 20), 0));
            const std::string got = read_file(dir.file(layout.recording));
            ASSERT_TRUE(got == NEW) << "round " << round << ": " << describe(got);
        }
        EXPECT_EQ(hidden_names(dir.path), std::vector<std::string>{});
    }
}

// Twenty runs at once, as make -j with a rule of many targets that are not
// grouped starts them: every run exits 0 and the file ends whole.
TEST(OutputRace, TwentyRunsAtOnceAllSucceed)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.title);
        TempDir dir;
        write_file(dir.file("prog.stk"), BLINK);
        layout.setup(dir);
        for (int round = 0; round < 5; ++round) {
            std::vector<pid_t> runs;
            for (int i = 0; i < 20; ++i) runs.push_back(start_quorin(dir.path, layout.named));
            for (const pid_t run : runs) EXPECT_TRUE(exited_with(wait_within(run, 20), 0));
            const std::string got = read_file(dir.file(layout.recording));
            ASSERT_TRUE(got == NEW) << "round " << round << ": " << describe(got);
        }
        EXPECT_EQ(hidden_names(dir.path), std::vector<std::string>{});
    }
}

// A run ended by a signal at any moment leaves the old recording, an empty
// file or the new recording, nothing between, whether it replaces the file
// or writes it in place (a file with a second hard link, which gets the same
// bytes). A signal it catches leaves no temporary file; SIGKILL may leave a
// hidden one, and the next run in that folder removes it. Every moment is
// tried, the same each time: right after each of the run's system calls in
// turn, the one kind of moment at which what the run has done changes.
TEST(OutputRace, ARunEndedAtAnyMomentLeavesAWholeFile)
{
    struct Case {
        int signal_number;
        bool named;
        bool linked;
    };
    const Case cases[] = {{SIGKILL, false, false}, {SIGKILL, true, false}, {SIGTERM, false, false},
                          {SIGTERM, true, false},  {SIGINT, true, false},  {SIGHUP, true, false},
                          {SIGQUIT, true, false},  {SIGQUIT, false, false}, {SIGTERM, false, true},
                          {SIGINT, false, true},   {SIGHUP, false, true},  {SIGQUIT, false, true}};
    for (const auto& [signal_number, named, linked] : cases) {
        SCOPED_TRACE(std::string(strsignal(signal_number)) + (named ? ", hidden temporaries" : "") +
                     (linked ? ", written in place" : ""));
        TempDir dir;
        write_file(dir.file("prog.stk"), BLINK);
        if (linked) {
            write_file(dir.file("prog.s0"), OLD);
            fs::create_hard_link(dir.file("prog.s0"), dir.file("other.s0"));
        }
        int left_empty = 0;
        int round = 0;
        for (bool sent = true; sent; ++round) {
            write_file(dir.file("prog.s0"), OLD);
            const int status = signal_after(dir.path, named, round, signal_number, sent);
            if (status == -1 && round == 0) GTEST_SKIP() << "needs ptrace, allowed to trace";
            ASSERT_NE(status, -1);
            EXPECT_TRUE(exited_with(status, 0) || (WIFSIGNALED(status) && WTERMSIG(status) == signal_number))
                << status;
            const std::string got = read_file(dir.file("prog.s0"));
            ASSERT_TRUE(got == OLD || got.empty() || got == NEW) << "round " << round << ": " << describe(got);
            if (linked) ASSERT_TRUE(fs::equivalent(dir.file("prog.s0"), dir.file("other.s0")));
            left_empty += got.empty();
            if (signal_number != SIGKILL) ASSERT_EQ(hidden_names(dir.path), std::vector<std::string>{});
        }
        std::printf("%s: %d of %d runs stopped with the file emptied\n", strsignal(signal_number), left_empty, round);
        ASSERT_TRUE(exited_with(wait_within(start_quorin(dir.path, named), 20), 0));
        EXPECT_EQ(read_file(dir.file("prog.s0")), NEW);
        EXPECT_EQ(hidden_names(dir.path), std::vector<std::string>{});
    }
}

bool links_to(const std::string& link, const std::string& target)
{
    return fs::is_symlink(fs::symlink_status(link)) && fs::read_symlink(link) == target;
}

// A run removes the hidden files that no run holds from the folder it
// writes in (the folder of the file a link names), and no other name.
TEST(OutputRace, HiddenNamesOfDeadRunsAreRemoved)
{
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(getpid());
    const auto names = dead_run_names(".quorin.", ".quorin-inspect.", dead, alive);
    TempDir dir;
    write_file(dir.file("prog.stk"), BLINK);
    fs::create_directory(dir.file("out"));
    fs::create_symlink("out/real.s0", dir.file("prog.s0"));
    for (const LeftName& left : names) write_file(dir.file("out/" + left.name), "left\n");
    const std::vector<int> held = hold_names(dir.file("out"), names);
    ASSERT_EQ(held.size(), 2u);
    // Only files: a folder or a link under a dead run's name is not one it made.
    fs::create_directory(dir.file("out/.quorin." + dead + ".1"));
    fs::create_symlink("real.s0", dir.file("out/.quorin." + dead + ".2"));
    // The run's own process ID is the shell's: a name that carries it is an
    // earlier process's of that ID, and is removed too.
    const RunResult run = run_program(
        dir.path, {"sh", "-c", "echo $$ > pid; echo left > out/.quorin.$$.0; exec \"$0\" prog 2000", QUORIN_BINARY});
    let_go(held);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.file("out/real.s0")), NEW);
    for (const LeftName& left : names) EXPECT_EQ(file_exists(dir.file("out/" + left.name)), left.kept) << left.name;
    EXPECT_TRUE(fs::is_directory(dir.file("out/.quorin." + dead + ".1")));
    EXPECT_TRUE(links_to(dir.file("out/.quorin." + dead + ".2"), "real.s0"));
    std::string own = read_file(dir.file("pid"));
    ASSERT_FALSE(own.empty());
    own.pop_back();
    EXPECT_FALSE(file_exists(dir.file("out/.quorin." + own + ".0")));
}

// A run tries a hundred hidden names, then writes the file in place: with
// all but the last taken (folders, which no clean-up removes) the last is
// the temporary; with every one taken, the old file takes the recording.
TEST(OutputRace, EveryHiddenNameTakenWritesInPlace)
{
    for (const int taken : {99, 100}) {
        SCOPED_TRACE(std::to_string(taken) + " names taken");
        TempDir dir;
        write_file(dir.file("prog.stk"), BLINK);
        write_file(dir.file("prog.s0"), OLD);
        struct stat before;
        ASSERT_EQ(stat(dir.file("prog.s0").c_str(), &before), 0);
        const RunResult run = run_program(
            dir.path, {"sh", "-c",
                       "i=0; while [ $i -lt " + std::to_string(taken) +
                           " ]; do mkdir .quorin.$$.$i || exit 9; i=$((i+1)); done; echo $$ > pid; "
                           "QUORIN_NAMED_TEMPORARIES=1 exec \"$0\" prog 2000",
                       QUORIN_BINARY});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir.file("prog.s0")), NEW);
        struct stat after;
        ASSERT_EQ(stat(dir.file("prog.s0").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, taken == 100) << "written in place";
        std::string pid = read_file(dir.file("pid"));
        ASSERT_FALSE(pid.empty());
        pid.pop_back();
        for (int n = 0; n < taken; ++n) EXPECT_TRUE(fs::is_directory(dir.file(".quorin." + pid + "." + std::to_string(n))));
        EXPECT_FALSE(file_exists(dir.file(".quorin." + pid + "." + std::to_string(taken))));
    }
}

// The reader of a FIFO goes away part way. With SIGPIPE ignored, as under
// systemd, the failed write ends the run at once with its message; by
// default SIGPIPE ends it. Either way it never waits for another reader.
TEST(OutputRace, AFifoWhoseReaderLeavesEndsTheRun)
{
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as by default");
        TempDir dir;
        TempDir logs;
        write_file(dir.file("prog.stk"), BLINK);
        ASSERT_EQ(mkfifo(dir.file("prog.s0").c_str(), 0600), 0);
        const int reader = open(dir.file("prog.s0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const pid_t child = start_quorin(dir.path, false, ignored, logs.file("err"));
        pollfd ready{reader, POLLIN, 0};
        char some[4096];
        EXPECT_EQ(poll(&ready, 1, 20000), 1);
        EXPECT_GT(read(reader, some, sizeof some), 0);
        close(reader);
        const int status = wait_within(child, 10);
        ASSERT_NE(status, -1) << "still waiting after the reader left";
        if (ignored) {
            EXPECT_TRUE(exited_with(status, 1)) << status;
            EXPECT_EQ(read_file(logs.file("err")), "ERROR: can't write output file prog.s0\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
            EXPECT_EQ(read_file(logs.file("err")), "");
        }
        EXPECT_TRUE(fs::is_fifo(dir.file("prog.s0")));
    }
}

// Who runs a case: as the tests run, as root only, or as a user who owns
// none of the files (root's rights dropped where the tests run as root).
enum class As { Us, Root, Other };

enum class Holds { New, Old, Empty, Nothing, Unchecked };

struct FileCase {
    const char* title;
    As as;
    // False when the case cannot be set up here (it is then skipped).
    bool (*setup)(const TempDir& dir);
    // Run by sh in the folder, "$@" being quorin and its arguments.
    const char* command;
    int status;
    const char* err;
    const char* file;  // the file that gets the recording, or keeps its bytes
    Holds holds;
    bool replaced;  // a new file under that name after the run, else the same one
    unsigned mode;  // its permission bits after the run; 0: not checked
    void (*check)(const TempDir& dir);
};

constexpr char PLAIN[] = "exec \"$@\"";

bool old_file(const TempDir& dir, const char* name, unsigned mode)
{
    write_file(dir.file(name), OLD);
    return chmod(dir.file(name).c_str(), mode) == 0;
}

void no_check(const TempDir&) {}

unsigned owner_of(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_uid;
}

const FileCase FILE_CASES[] = {
    {"an old file is replaced, keeping its mode", As::Us, [](const TempDir& d) { return old_file(d, "prog.s0", 0640); },
     PLAIN, 0, "", "prog.s0", Holds::New, true, 0640, no_check},
    {"a new file takes the mode the umask leaves", As::Us, [](const TempDir&) { return true; },
     "umask 027; exec \"$@\"", 0, "", "prog.s0", Holds::New, true, 0640, no_check},
    {"a symbolic link is written through, and stays", As::Us,
     [](const TempDir& d) {
         fs::create_directory(d.file("out"));
         fs::create_symlink("out/real.s0", d.file("prog.s0"));
         return old_file(d, "out/real.s0", 0600);
     },
     PLAIN, 0, "", "out/real.s0", Holds::New, true, 0600,
     [](const TempDir& d) { EXPECT_TRUE(links_to(d.file("prog.s0"), "out/real.s0")); }},
    {"a file with a second hard link is written in place", As::Us,
     [](const TempDir& d) {
         old_file(d, "prog.s0", 0644);
         fs::create_hard_link(d.file("prog.s0"), d.file("other.s0"));
         return true;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0644,
     [](const TempDir& d) { EXPECT_EQ(read_file(d.file("other.s0")), NEW); }},
    // An attribute that a new file would not have is kept by writing in place.
    {"a file with an extended attribute is written in place", As::Us,
     [](const TempDir& d) {
         return old_file(d, "prog.s0", 0644) && setxattr(d.file("prog.s0").c_str(), "user.board", "rev-b", 5, 0) == 0;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0644,
     [](const TempDir& d) {
         char value[16] = {};
         EXPECT_EQ(getxattr(d.file("prog.s0").c_str(), "user.board", value, sizeof value), 5);
         EXPECT_STREQ(value, "rev-b");
     }},
    // Names that are not the SELinux label's: one as long as it, one longer
    // than the room the label's name takes.
    {"a file with an attribute named as long as the label is written in place", As::Us,
     [](const TempDir& d) {
         return old_file(d, "prog.s0", 0644) && setxattr(d.file("prog.s0").c_str(), "user.board.revsn", "b", 1, 0) == 0;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0644,
     [](const TempDir& d) { EXPECT_EQ(getxattr(d.file("prog.s0").c_str(), "user.board.revsn", nullptr, 0), 1); }},
    {"a file with attributes of longer names is written in place", As::Us,
     [](const TempDir& d) {
         return old_file(d, "prog.s0", 0644) &&
                setxattr(d.file("prog.s0").c_str(), "user.board.revision", "b", 1, 0) == 0 &&
                setxattr(d.file("prog.s0").c_str(), "user.carrier", "c", 1, 0) == 0;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0644,
     [](const TempDir& d) { EXPECT_EQ(getxattr(d.file("prog.s0").c_str(), "user.carrier", nullptr, 0), 1); }},
    // The file the shell opened gets the recording, not a new file of its name.
    {"/dev/stdout with standard output on a file", As::Us,
     [](const TempDir& d) {
         fs::create_symlink("/dev/stdout", d.file("prog.s0"));
         return fs::exists("/proc/self/fd") && old_file(d, "so.txt", 0644);
     },
     "exec \"$@\" 1<>so.txt", 0, "", "so.txt", Holds::New, false, 0644,
     [](const TempDir& d) { EXPECT_TRUE(links_to(d.file("prog.s0"), "/dev/stdout")); }},
    {"a FIFO with a reader gets the recording", As::Us,
     [](const TempDir& d) {
         fs::create_symlink("f", d.file("prog.s0"));
         return mkfifo(d.file("f").c_str(), 0600) == 0;
     },
     "cat f > got.s0 & \"$@\"; s=$?; wait; exit $s", 0, "", "got.s0", Holds::New, false, 0,
     [](const TempDir& d) { EXPECT_TRUE(fs::is_fifo(d.file("f"))); }},
    {"a link to /dev/null", As::Us,
     [](const TempDir& d) {
         fs::create_symlink("/dev/null", d.file("prog.s0"));
         return true;
     },
     PLAIN, 0, "", "prog.s0", Holds::Unchecked, false, 0,
     [](const TempDir& d) {
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
         EXPECT_TRUE(links_to(d.file("prog.s0"), "/dev/null"));
     }},
    // A full disk: the temporary file is removed, and the recording left empty.
    {"a write that fails, by a hidden temporary", As::Us, [](const TempDir& d) { return old_file(d, "prog.s0", 0644); },
     "trap '' XFSZ; ulimit -f 64; QUORIN_NAMED_TEMPORARIES=1 exec \"$@\"", 1,
     "ERROR: can't write output file prog.s0\n", "prog.s0", Holds::Empty, false, 0644, no_check},
    // A rename cannot replace a mount point.
    {"a bind-mounted file is written in place", As::Root,
     [](const TempDir& d) {
         return old_file(d, "prog.s0", 0644) && old_file(d, "real.s0", 0644) &&
                mount(d.file("real.s0").c_str(), d.file("prog.s0").c_str(), nullptr, MS_BIND, nullptr) == 0;
     },
     PLAIN, 0, "", "real.s0", Holds::New, false, 0644,
     [](const TempDir& d) {
         EXPECT_EQ(read_file(d.file("prog.s0")), NEW);
         EXPECT_EQ(umount(d.file("prog.s0").c_str()), 0);
     }},
    {"a read-only file, as root", As::Root, [](const TempDir& d) { return old_file(d, "prog.s0", 0444); }, PLAIN, 0,
     "", "prog.s0", Holds::New, true, 0444, no_check},
    {"another user's file keeps its owner and group, as root", As::Root,
     [](const TempDir& d) {
         return old_file(d, "prog.s0", 0640) && chown(d.file("prog.s0").c_str(), 65534, 65534) == 0;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, true, 0640,
     [](const TempDir& d) {
         struct stat info {};
         ASSERT_EQ(stat(d.file("prog.s0").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, 65534u);
         EXPECT_EQ(info.st_gid, 65534u);
     }},
    // A new file would be this user's: root's stays root's.
    {"root's file that anyone may write, by another user", As::Other,
     [](const TempDir& d) {
         fs::permissions(d.path, fs::perms(0777));
         return old_file(d, "prog.s0", 0666);
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0666,
     [](const TempDir& d) { EXPECT_EQ(owner_of(d.file("prog.s0")), 0u); }},
    {"a writable file in a read-only folder", As::Other,
     [](const TempDir& d) {
         fs::permissions(d.path, fs::perms(0555));
         return old_file(d, "prog.s0", 0666);
     },
     PLAIN, 0, "", "prog.s0", Holds::New, false, 0666, no_check},
    // Writing and searching is all that making and renaming a file takes:
    // the folder is opened only to name files in it.
    {"the user's own file in a folder the user may write but not read (mode 333)", As::Other,
     [](const TempDir& d) {
         if (!old_file(d, "prog.s0", 0640) || chown(d.file("prog.s0").c_str(), 65534, 65534) != 0) return false;
         fs::permissions(d.path, fs::perms(0333));
         return true;
     },
     PLAIN, 0, "", "prog.s0", Holds::New, true, 0640,
     [](const TempDir& d) { EXPECT_EQ(owner_of(d.file("prog.s0")), 65534u); }},
    {"a read-only file", As::Other,
     [](const TempDir& d) {
         fs::permissions(d.path, fs::perms(0777));
         return old_file(d, "prog.s0", 0444);
     },
     PLAIN, 1, "ERROR: Can't open output file prog.s0\n", "prog.s0", Holds::Old, false, 0444, no_check},
    {"a read-only folder", As::Other,
     [](const TempDir& d) {
         fs::permissions(d.path, fs::perms(0555));
         return true;
     },
     PLAIN, 1, "ERROR: Can't open output file prog.s0\n", "prog.s0", Holds::Nothing, false, 0, no_check},
    // A closed standard stream is never the output's descriptor, so no
    // message of the run's ends up in the recording.
    {"every standard stream closed", As::Us, [](const TempDir& d) { return old_file(d, "prog.s0", 0640); },
     "exec \"$@\" <&- >&- 2>&-", 0, "", "prog.s0", Holds::New, true, 0640, no_check},
    {"a failure with standard error closed", As::Us,
     [](const TempDir& d) {
         write_file(d.file("prog.stk"), "no words here\n");
         return true;
     },
     "exec \"$@\" <&- 2>&-", 1, "", "prog.s0", Holds::Empty, false, 0, no_check},
};

// The command that runs a case as `as` says; empty when that cannot be
// arranged here.
std::string as_user(As as, const std::string& command)
{
    const bool root = geteuid() == 0;
    if (as == As::Root) return root ? command : "";
    if (as == As::Other && root) {
        if (!on_path("setpriv")) return "";
        return "exec setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command + "' sh \"$@\"";
    }
    return command;
}

std::string expected_bytes(Holds holds) { return holds == Holds::New ? NEW : holds == Holds::Old ? OLD : ""; }

// Replaced by a rename where that keeps what the file is, as cp would keep
// it; written in place where it would not; refused where cp refuses.
TEST(OutputRace, FilesAreWrittenAsCpWritesThem)
{
    // A copy of the binary that another user can reach, wherever the build
    // tree lies.
    TempDir tools;
    const std::string copy = tools.file("quorin");
    fs::copy_file(QUORIN_BINARY, copy);
    fs::permissions(tools.path, fs::perms(0755));
    fs::permissions(copy, fs::perms(0755));
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.title);
        const std::string command = as_user(c.as, c.command);
        TempDir dir;
        write_file(dir.file("prog.stk"), BLINK);
        fs::permissions(dir.path, fs::perms(0755));
        if (command.empty() || !c.setup(dir)) {
            std::printf("skipped \"%s\": not possible here\n", c.title);
            continue;
        }
        struct stat before {};
        const bool existed = stat(dir.file(c.file).c_str(), &before) == 0;
        const std::string program = c.as == As::Other ? copy : QUORIN_BINARY;
        const RunResult run = run_program(dir.path, {"sh", "-c", command, "sh", program, "prog", "2000"});
        fs::permissions(dir.path, fs::perms(0755));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (c.holds == Holds::Nothing) EXPECT_FALSE(file_exists(dir.file(c.file)));
        if (c.holds != Holds::Nothing && c.holds != Holds::Unchecked) {
            EXPECT_EQ(describe(read_file(dir.file(c.file))), describe(expected_bytes(c.holds)));
            struct stat after {};
            ASSERT_EQ(stat(dir.file(c.file).c_str(), &after), 0);
            if (existed) EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << "replaced by a rename";
            if (c.mode != 0) EXPECT_EQ(after.st_mode & 07777, c.mode);
        }
        c.check(dir);
        EXPECT_EQ(hidden_names(dir.path), std::vector<std::string>{});
    }
}

} // namespace
