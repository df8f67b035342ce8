// Both programs' outputs when a system call fails, or answers as only some
// systems and file systems answer: renameat2 without the flag asked for, no
// hard links, a flush or a reservation of blocks that fails, a chown that
// reports success and changes nothing. No folder a test can set up answers
// so; strace's fault injection makes the call answer so. POSIX hosts with
// strace only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "inspect_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

bool can_trace()
{
    return on_path("strace") && probe_status({"strace", "-o", "/dev/null", "true"}) == 0;
}

// The outputs there before a run, each of mode 0640, which is to stay.
enum class Before {
    Files,       // every output a file
    None,        // none: each is created
    FirstOnly,   // the first a file; the others created
    Linked,      // every output a file with a second hard link, NAME.link: a rename would lose it
    OtherUser,   // every output a file of user 12345 (root only)
    OtherGroup,  // every output a file of group 12345 (root only)
};

// What a run leaves under each output's name.
enum class After {
    Old,       // what was there: the old file as it was, or no file
    Emptied,   // the old file, empty
    Replaced,  // the new text, in a new file where there was one
    InPlace,   // the new text, in the old file
};

struct FaultCase {
    const char* title;
    std::vector<const char*> inject;  // each an -e inject= of strace's
    bool named;                       // hidden named temporaries, a second link for an exchange
    Before before;
    int status;
    const char* err;
    After after;
};

struct Program {
    std::string binary;
    const char* named_variable;  // the program's seam for named temporaries
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> inputs;   // name, bytes
    std::vector<std::pair<std::string, std::string>> outputs;  // name, the text a run writes
};

struct Output {
    std::string name;
    std::string text;  // new
    bool existed;
    struct stat old;
};

std::string old_text(const std::string& name) { return "old " + name + "\n"; }

// A file's bytes by what they are, so that a failure shows which text a
// file holds rather than 100 KB of it.
std::string text_of(const std::string& bytes, const Output& output)
{
    if (bytes == old_text(output.name)) return "the old text";
    if (bytes == output.text) return "the new text";
    if (bytes.empty()) return "nothing";
    return std::to_string(bytes.size()) + " other bytes";
}

std::vector<Output> set_up(const std::string& dir, const Program& program, Before before)
{
    for (const auto& [name, bytes] : program.inputs) write_file(dir + "/" + name, bytes);
    std::vector<Output> outputs;
    for (const auto& [name, text] : program.outputs) {
        Output output{name, text, before != Before::None && (before != Before::FirstOnly || outputs.empty()), {}};
        const std::string path = dir + "/" + name;
        if (output.existed) {
            write_file(path, old_text(name));
            bool made = chmod(path.c_str(), 0640) == 0;
            if (before == Before::Linked) made = made && link(path.c_str(), (path + ".link").c_str()) == 0;
            if (before == Before::OtherUser) made = made && chown(path.c_str(), 12345, static_cast<gid_t>(-1)) == 0;
            if (before == Before::OtherGroup) made = made && chown(path.c_str(), static_cast<uid_t>(-1), 12345) == 0;
            EXPECT_TRUE(made && lstat(path.c_str(), &output.old) == 0) << path;
        }
        outputs.push_back(output);
    }
    return outputs;
}

void expect_after(const std::string& dir, const std::vector<Output>& outputs, Before before, After after)
{
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string path = dir + "/" + output.name;
        struct stat now;
        const bool there = lstat(path.c_str(), &now) == 0;
        if (!output.existed) {
            EXPECT_EQ(there, after != After::Old);
            if (there) {
                EXPECT_EQ(text_of(read_file(path), output), "the new text");
            }
            continue;
        }
        ASSERT_TRUE(there);
        const std::string in_old_file = after == After::Emptied   ? "nothing"
                                        : after == After::InPlace ? "the new text"
                                                                  : "the old text";
        EXPECT_EQ(text_of(read_file(path), output), after == After::Replaced ? "the new text" : in_old_file);
        EXPECT_EQ(now.st_ino == output.old.st_ino, after != After::Replaced) << "the old file under the name";
        EXPECT_EQ(now.st_uid, output.old.st_uid);
        EXPECT_EQ(now.st_gid, output.old.st_gid);
        EXPECT_EQ(now.st_mode & 07777, output.old.st_mode & 07777);
        if (before == Before::Linked) {
            EXPECT_EQ(text_of(read_file(path + ".link"), output), in_old_file);
        }
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind(".quorin", 0), 0u) << name << " left behind";
    }
}

// Each case in a folder of its own: the program under strace with the
// case's faults injected, then its status, its one line of error and the
// outputs it leaves.
void run_cases(const Program& program, const std::vector<FaultCase>& cases)
{
    // In a sanitized build: LeakSanitizer cannot work under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.title);
        if ((c.before == Before::OtherUser || c.before == Before::OtherGroup) && geteuid() != 0) {
            std::printf("skipped \"%s\": needs root\n", c.title);
            continue;
        }
        TempDir dir;
        const std::vector<Output> outputs = set_up(dir.path, program, c.before);
        std::vector<std::string> argv{"env", asan_options};
        if (c.named) argv.push_back(std::string(program.named_variable) + "=1");
        argv.insert(argv.end(), {"strace", "-f", "-o", "/dev/null"});
        for (const char* injection : c.inject) argv.insert(argv.end(), {"-e", std::string("inject=") + injection});
        argv.push_back(program.binary);
        argv.insert(argv.end(), program.args.begin(), program.args.end());
        const RunResult run = run_program(dir.path, argv);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        expect_after(dir.path, outputs, c.before, c.after);
    }
}

const char* const IO_ERROR_SVF = "ERROR: can't write output file o.svf: Input/output error\n";

// The exports' ways around a system that lacks a call or a flag, and the
// faults that end a run with every file as it was. Where the exchange of
// two names is missing, the old file is kept by a second link; where links
// are missing too, by nothing, and the plain rename comes last; a new name
// is made by a rename that replaces nothing, else by a plain one. glibc
// hands a kernel's ENOSYS for renameat2 with a flag on as EINVAL; linkat's
// comes as it is.
const std::vector<FaultCase> INSPECT_CASES = {
    {"no RENAME_EXCHANGE (EINVAL): a second link", {"renameat2:error=EINVAL"}, false, Before::Files, 0, "",
     After::Replaced},
    {"no renameat2 (ENOSYS): a second link", {"renameat2:error=ENOSYS"}, false, Before::Files, 0, "",
     After::Replaced},
    {"no RENAME_EXCHANGE (EOPNOTSUPP): a second link", {"renameat2:error=EOPNOTSUPP"}, false, Before::Files, 0, "",
     After::Replaced},
    {"no RENAME_EXCHANGE, a rename after the second link that fails", {"renameat2:error=EINVAL", "renameat:error=EIO"},
     false, Before::Files, 1, IO_ERROR_SVF, After::Old},
    {"an exchange refused (EPERM)", {"renameat2:error=EPERM"}, false, Before::Files, 1,
     "ERROR: can't write output file o.svf: Operation not permitted\n", After::Old},
    {"an exchange that fails (EIO)", {"renameat2:error=EIO"}, false, Before::Files, 1, IO_ERROR_SVF, After::Old},
    {"no links, no RENAME_NOREPLACE (EINVAL)", {"linkat:error=EPERM", "renameat2:error=EINVAL"}, true,
     Before::FirstOnly, 0, "", After::Replaced},
    {"no links, no renameat2 (ENOSYS)", {"linkat:error=EPERM", "renameat2:error=ENOSYS"}, true, Before::FirstOnly, 0,
     "", After::Replaced},
    {"no links, no RENAME_NOREPLACE (EOPNOTSUPP)", {"linkat:error=EPERM", "renameat2:error=EOPNOTSUPP"}, true,
     Before::FirstOnly, 0, "", After::Replaced},
    {"no links, a rename onto nothing that fails (EIO)", {"linkat:error=EPERM", "renameat2:error=EIO"}, true,
     Before::FirstOnly, 1, "ERROR: can't write output file o.xsvf: Input/output error\n", After::Old},
    {"no second link (EPERM): the plain rename last", {"linkat:error=EPERM"}, true, Before::Files, 0, "",
     After::Replaced},
    {"no second link (EMLINK): the plain rename last", {"linkat:error=EMLINK"}, true, Before::Files, 0, "",
     After::Replaced},
    {"no linkat (ENOSYS): the plain rename last", {"linkat:error=ENOSYS"}, true, Before::Files, 0, "",
     After::Replaced},
    {"a second link that fails (EIO)", {"linkat:error=EIO"}, true, Before::Files, 1, IO_ERROR_SVF, After::Old},
    {"the plain rename last, failing (EIO)", {"linkat:error=EPERM", "renameat:error=EIO"}, true, Before::Files, 1,
     IO_ERROR_SVF, After::Old},
    {"a flush of a new file that fails", {"fsync:error=EIO"}, false, Before::Files, 1, IO_ERROR_SVF, After::Old},
    {"a flush of a new named file that fails", {"fsync:error=EIO"}, true, Before::None, 1, IO_ERROR_SVF, After::Old},
    {"in place, a file system that reserves nothing (EOPNOTSUPP)", {"fallocate:error=EOPNOTSUPP"}, false,
     Before::Linked, 0, "", After::InPlace},
    {"in place, no fallocate (ENOSYS)", {"fallocate:error=ENOSYS"}, false, Before::Linked, 0, "", After::InPlace},
    {"in place, a file system that reserves nothing (EINVAL)", {"fallocate:error=EINVAL"}, false, Before::Linked, 0,
     "", After::InPlace},
    {"in place, no room (ENOSPC)", {"fallocate:error=ENOSPC"}, false, Before::Linked, 1,
     "ERROR: can't write output file o.svf: No space left on device\n", After::Old},
    {"a chown that changes no owner: in place", {"fchown:retval=0"}, false, Before::OtherUser, 0, "",
     After::InPlace},
    {"a chown that changes no group: in place", {"fchown:retval=0"}, false, Before::OtherGroup, 0, "",
     After::InPlace},
};

// quorin empties its output once it is open, and leaves it empty after
// every failure; a rename or a link that fails leaves the write in place.
// It reserves no blocks for a write in place: once the output is open there
// is no old text left for a reservation to keep.
const std::vector<FaultCase> QUORIN_CASES = {
    {"a flush that fails", {"fsync:error=EIO"}, false, Before::Files, 1, "ERROR: can't write output file prog.s0\n",
     After::Emptied},
    {"a flush of a named file that fails", {"fsync:error=EIO"}, true, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    {"a flush in place that fails", {"fsync:error=EIO"}, false, Before::Linked, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    {"a rename that fails: in place", {"renameat:error=EIO"}, false, Before::Files, 0, "", After::InPlace},
    {"no name for the unnamed file: in place", {"linkat:error=EPERM"}, false, Before::Files, 0, "", After::InPlace},
    {"a chown that changes no owner: in place", {"fchown:retval=0"}, false, Before::OtherUser, 0, "", After::InPlace},
    {"a chown that changes no group: in place", {"fchown:retval=0"}, false, Before::OtherGroup, 0, "", After::InPlace},
};

TEST(SystemCallFaults, Exports)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    Recorded reference(TWO_WORDS, "20000");
    ASSERT_EQ(inspect(reference.dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0"}).status,
              0);
    Program program{QUORIN_INSPECT_BINARY,
                    "QUORIN_INSPECT_NAMED_TEMPORARIES",
                    {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0"},
                    {{"prog.s0", read_file(reference.dir.file("prog.s0"))}},
                    {}};
    for (const char* name : {"o.svf", "o.xsvf", "o.vcd"})
        program.outputs.emplace_back(name, read_file(reference.dir.file(name)));
    run_cases(program, INSPECT_CASES);
}

TEST(SystemCallFaults, QuorinOutput)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    Recorded reference(TWO_WORDS, "20000");
    const Program program{QUORIN_BINARY,
                          "QUORIN_NAMED_TEMPORARIES",
                          {"prog", "20000"},
                          {{"prog.stk", TWO_WORDS}},
                          {{"prog.s0", read_file(reference.dir.file("prog.s0"))}}};
    run_cases(program, QUORIN_CASES);
}

} // namespace
