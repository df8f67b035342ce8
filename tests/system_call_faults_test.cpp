// Both programs' outputs when a system call fails, or answers as only some
// systems and file systems answer: renameat2 without the flag asked for, no
// hard links, a flush or a reservation of blocks that fails, a chown that
// reports success and changes nothing. No folder a test can set up answers
// so; strace's fault injection makes the call answer so. POSIX hosts with
// strace only.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <sstream>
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
    NewEmpty,  // a new file where there was one, empty
};

struct FaultCase {
    const char* title;
    std::vector<const char*> inject;  // each an -e inject= of strace's
    bool named;                       // hidden named temporaries, a second link for an exchange
    Before before;
    int status;
    const char* err;
    After after;
    bool emptied_flushed = false;  // the trace shows the last file emptied flushed after
};

struct Program {
    std::string binary;
    const char* named_variable;  // the program's seam for named temporaries
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> inputs;   // name, bytes
    std::vector<std::pair<std::string, std::string>> outputs;  // name, the text a run writes
    bool closes_on_failure;  // every descriptor closed when a run fails too (quorin's main leaves the input
                             // open for the exit to close)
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
        const std::string in_new_file = after == After::NewEmpty ? "nothing" : "the new text";
        const bool replaced = after == After::Replaced || after == After::NewEmpty;
        EXPECT_EQ(text_of(read_file(path), output), replaced ? in_new_file : in_old_file);
        EXPECT_EQ(now.st_ino == output.old.st_ino, !replaced) << "the old file under the name";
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

// What a trace of `strace -f` shows of a run's descriptors, on every path,
// failing or not: no call answers EBADF (a descriptor used after it was
// closed, never opened, or a -1 taken for one), but where a test makes it;
// none of the standard
// descriptors is closed or replaced, as the caller's terminal, pipe or file
// stays theirs; and every descriptor the run opens it closes again before
// it ends, as the engine's files hold locks and names that others wait on.
// The first line that breaks it, or the descriptors left open (looked for
// only with `all_closed`); "" for none.
std::string descriptor_fault(const std::string& trace, bool all_closed = true)
{
    std::istringstream lines(trace);
    std::vector<long> open;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("EBADF") != std::string::npos && line.find("(INJECTED)") == std::string::npos) return line;
        // "PID  name(arguments) = result ..."
        const std::size_t name_start = line.find_first_not_of("0123456789 ");
        const std::size_t paren = line.find('(');
        const std::size_t equals = line.rfind(" = ");
        const std::size_t close_paren = equals == std::string::npos ? equals : line.rfind(')', equals);
        if (name_start == std::string::npos || paren == std::string::npos || close_paren == std::string::npos ||
            paren < name_start || close_paren < paren)
            continue;
        const std::string name = line.substr(name_start, paren - name_start);
        const std::string arguments = line.substr(paren + 1, close_paren - paren - 1);
        const long result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
        const bool opens = name == "openat" || name == "open" || name == "socket" || name == "dup" ||
                           (name == "fcntl" && arguments.find("F_DUPFD") != std::string::npos);
        const bool replaces = name == "dup2" || name == "dup3";
        if ((opens || replaces) && result >= 0 && result <= 2) return line;
        if ((opens || replaces) && result >= 0) open.push_back(result);
        if (name == "close") {
            const long fd = std::strtol(arguments.c_str(), nullptr, 10);
            if (fd >= 0 && fd <= 2) return line;
            if (result == 0) open.erase(std::remove(open.begin(), open.end(), fd), open.end());
        }
    }
    std::string left;
    if (all_closed)
        for (long fd : open) left += " " + std::to_string(fd);
    return left.empty() ? "" : "left open:" + left;
}

// A run removes only the hidden names it holds: no unlinkat of one finds
// it gone (a name removed twice may by then be another file's). The first
// line that breaks it, "" for none.
std::string hidden_name_fault(const std::string& trace)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find("unlinkat(") != std::string::npos && line.find("\".quorin") != std::string::npos &&
            line.find("ENOENT") != std::string::npos)
            return line;
    return "";
}

// Whether the last file the trace shows emptied (ftruncate to 0) is flushed
// after, so that it is empty on the disk too.
bool emptied_then_flushed(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string fd;
    bool flushed = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t cut = line.find("ftruncate(");
        if (cut != std::string::npos && line.find(", 0)") != std::string::npos) {
            fd = line.substr(cut + 10, line.find(',', cut) - cut - 10);
            flushed = false;
        }
        if (!fd.empty() && line.find("fsync(" + fd + ")") != std::string::npos && line.find("= 0") != std::string::npos)
            flushed = true;
    }
    return flushed;
}

// Each case in a folder of its own: the program under strace with the
// case's faults injected, then its status, its one line of error, the
// outputs it leaves and what its trace shows of its descriptors.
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
        TempDir trace;
        argv.insert(argv.end(), {"strace", "-f", "-o", trace.file("calls")});
        for (const char* injection : c.inject) argv.insert(argv.end(), {"-e", std::string("inject=") + injection});
        argv.push_back(program.binary);
        argv.insert(argv.end(), program.args.begin(), program.args.end());
        const RunResult run = run_program(dir.path, argv);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        expect_after(dir.path, outputs, c.before, c.after);
        const std::string calls = read_file(trace.file("calls"));
        EXPECT_EQ(descriptor_fault(calls, run.status == 0 || program.closes_on_failure), "");
        EXPECT_EQ(hidden_name_fault(calls), "");
        if (c.emptied_flushed) EXPECT_TRUE(emptied_then_flushed(calls)) << "the emptied file flushed";
    }
}

const char* const IO_ERROR_SVF = "ERROR: can't write output file o.svf: Input/output error\n";
const char* const COPY_ON_WRITE_SVF = "ERROR: can't write output file o.svf: it must be written in place, and on a "
                                      "copy-on-write file system a full disk could leave it part written\n";

// The exports' ways around a system that lacks a call or a flag, and the
// faults that end a run with every file as it was. Where the exchange of
// two names is missing, the old file is kept by a second link; where links
// are missing too, by nothing, and the plain rename comes last; a new name
// is made by a rename that replaces nothing, else by a link, else by a
// plain rename. glibc
// hands a kernel's ENOSYS for renameat2 with a flag on as EINVAL; linkat's
// comes as it is.
const std::vector<FaultCase> INSPECT_CASES = {
    {"no fault: old files replaced", {}, false, Before::Files, 0, "", After::Replaced},
    {"no fault: old files replaced by hidden temporaries", {}, true, Before::Files, 0, "", After::Replaced},
    {"no fault: new files by hidden temporaries", {}, true, Before::None, 0, "", After::Replaced},
    {"no fault: linked files written in place", {}, false, Before::Linked, 0, "", After::InPlace},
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
    // The files flushed, then renamed, then their folder flushed: a folder
    // that fails its flush undoes every rename.
    {"a flush of the folder that fails", {"fsync:error=EIO:when=4"}, false, Before::Files, 1, IO_ERROR_SVF,
     After::Old},
    {"a flush of the folder of new files that fails", {"fsync:error=EIO:when=4"}, false, Before::None, 1,
     IO_ERROR_SVF, After::Old},
    {"a flush of the folder that fails, by hidden temporaries", {"fsync:error=EIO:when=4"}, true, Before::FirstOnly,
     1, IO_ERROR_SVF, After::Old},
    {"in place, a file system that reserves nothing (EOPNOTSUPP)", {"fallocate:error=EOPNOTSUPP"}, false,
     Before::Linked, 0, "", After::InPlace},
    {"in place, no fallocate (ENOSYS)", {"fallocate:error=ENOSYS"}, false, Before::Linked, 0, "", After::InPlace},
    {"in place, a file system that reserves nothing (EINVAL)", {"fallocate:error=EINVAL"}, false, Before::Linked, 0,
     "", After::InPlace},
    {"in place, no room (ENOSPC)", {"fallocate:error=ENOSPC"}, false, Before::Linked, 1,
     "ERROR: can't write output file o.svf: No space left on device\n", After::Old},
    // Whether an overwrite in place takes new blocks: a file system that
    // maps no extents shares none; one that cannot be asked, or whose map
    // fails, may, and the export is refused.
    {"in place, no extent map (EOPNOTSUPP)", {"ioctl:error=EOPNOTSUPP"}, false, Before::Linked, 0, "",
     After::InPlace},
    {"in place, no extent map (ENOTTY)", {"ioctl:error=ENOTTY"}, false, Before::Linked, 0, "", After::InPlace},
    {"in place, an extent map that fails (EIO)", {"ioctl:error=EIO"}, false, Before::Linked, 1, COPY_ON_WRITE_SVF,
     After::Old},
    {"in place, a file system that cannot be asked", {"fstatfs:error=EIO"}, false, Before::Linked, 1,
     COPY_ON_WRITE_SVF, After::Old},
    // A folder's flush that the file system does not take (a read-only
    // one, one whose folders take no fsync) has nothing to keep.
    {"a folder that takes no flush (EINVAL)", {"fsync:error=EINVAL:when=4"}, false, Before::Files, 0, "",
     After::Replaced},
    {"a folder on a read-only file system (EROFS)", {"fsync:error=EROFS:when=4"}, false, Before::Files, 0, "",
     After::Replaced},
    {"a folder that takes no flush (EOPNOTSUPP)", {"fsync:error=EOPNOTSUPP:when=4"}, false, Before::None, 0, "",
     After::Replaced},
    {"a chown that changes no owner: in place", {"fchown:retval=0"}, false, Before::OtherUser, 0, "",
     After::InPlace},
    {"a chown that changes no group: in place", {"fchown:retval=0"}, false, Before::OtherGroup, 0, "",
     After::InPlace},
    // Undone without a rename that refuses to replace: each new name removed
    // as it was looked at.
    {"a flush of the folder of new files that fails, no RENAME_NOREPLACE",
     {"renameat2:error=EINVAL", "fsync:error=EIO:when=4"}, false, Before::None, 1, IO_ERROR_SVF, After::Old},
    {"a chmod that changes no mode: in place", {"fchmod:retval=0"}, false, Before::Files, 0, "", After::InPlace},
    // The new files dropped, their hidden names with them, before a fault
    // undoes the run.
    {"a chmod that changes no mode, then no room, by hidden temporaries",
     {"fchmod:retval=0", "fallocate:error=ENOSPC"}, true, Before::Files, 1,
     "ERROR: can't write output file o.svf: No space left on device\n", After::Old},
    // A new name by a link where no rename refuses to replace: the hidden
    // name removed after.
    {"no RENAME_NOREPLACE (EINVAL): a link, the hidden name gone", {"renameat2:error=EINVAL"}, true, Before::None,
     0, "", After::Replaced},
    // An interrupted write is written again; a whole one, after it, with
    // errno still EINTR, is not.
    {"an interrupted write", {"write:error=EINTR:when=1"}, false, Before::Files, 0, "", After::Replaced},
    {"an interrupted write of a new file", {"write:error=EINTR:when=1"}, true, Before::None, 0, "",
     After::Replaced},
    // A write that takes nothing is out of room; writing again would wait
    // on it for ever.
    {"a write that takes nothing", {"write:retval=0:when=1"}, false, Before::Files, 1,
     "ERROR: can't write output file o.svf: No space left on device\n", After::Old},
    {"a write that fails", {"write:error=EFBIG:when=1"}, false, Before::Files, 1,
     "ERROR: can't write output file o.svf: File too large\n", After::Old},
};

// quorin empties its output once it is open, and leaves it empty after
// every failure; a rename or a link that fails leaves the write in place.
// It reserves no blocks for a write in place: once the output is open there
// is no old text left for a reservation to keep.
const std::vector<FaultCase> QUORIN_CASES = {
    {"no fault: the old file replaced", {}, false, Before::Files, 0, "", After::Replaced},
    {"no fault: the old file replaced by a hidden temporary", {}, true, Before::Files, 0, "", After::Replaced},
    {"no fault: a linked file written in place", {}, false, Before::Linked, 0, "", After::InPlace},
    {"an output that cannot be emptied", {"ftruncate:error=EIO:when=1"}, false, Before::Files, 1,
     "ERROR: Can't open output file prog.s0\n", After::Old},
    {"a flush that fails", {"fsync:error=EIO"}, false, Before::Files, 1, "ERROR: can't write output file prog.s0\n",
     After::Emptied},
    {"a flush of a named file that fails", {"fsync:error=EIO"}, true, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    {"a flush in place that fails", {"fsync:error=EIO"}, false, Before::Linked, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    // The recording flushed, renamed, then its folder flushed: after a failed
    // flush of the folder the new file under the name is emptied.
    {"a flush of the folder that fails", {"fsync:error=EIO:when=2"}, false, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::NewEmpty, true},
    {"a flush of the folder that fails, by a hidden temporary", {"fsync:error=EIO:when=2"}, true, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::NewEmpty, true},
    {"a rename that fails: in place", {"renameat:error=EIO"}, false, Before::Files, 0, "", After::InPlace},
    {"no name for the unnamed file: in place", {"linkat:error=EPERM"}, false, Before::Files, 0, "", After::InPlace},
    {"a folder that takes no flush (EINVAL)", {"fsync:error=EINVAL:when=2"}, false, Before::Files, 0, "",
     After::Replaced},
    {"a folder on a read-only file system (EROFS)", {"fsync:error=EROFS:when=2"}, true, Before::Files, 0, "",
     After::Replaced},
    {"a chown that changes no owner: in place", {"fchown:retval=0"}, false, Before::OtherUser, 0, "", After::InPlace},
    {"a chown that changes no group: in place", {"fchown:retval=0"}, false, Before::OtherGroup, 0, "", After::InPlace},
    {"an interrupted write", {"write:error=EINTR:when=1"}, false, Before::Files, 0, "", After::Replaced},
    {"a write that takes nothing", {"write:retval=0:when=1"}, false, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    {"a write that fails", {"write:error=EIO:when=1"}, false, Before::Files, 1,
     "ERROR: can't write output file prog.s0\n", After::Emptied},
    // The run's signals held only for the rename: one that comes at the
    // folder's flush after it still ends the run (status -1), the new file
    // in place.
    {"SIGTERM at the flush of the folder", {"fsync:signal=SIGTERM:when=2"}, false, Before::Files, -1, "",
     After::Replaced},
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
                    {},
                    true};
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
                          {{"prog.s0", read_file(reference.dir.file("prog.s0"))}},
                          false};
    run_cases(program, QUORIN_CASES);
}

// Standard output, a device and a file written in one run, and quorin's
// recording sent to a device by a link: each is written, and the trace
// shows no descriptor misused and the standard ones left as they were.
TEST(SystemCallFaults, StandardOutputAndDevicesKeepTheirDescriptors)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    Recorded reference(TWO_WORDS, "20000");
    enum class Socket { None, Listening, Refusing };  // s.sock: one that takes connections, one bound only
    struct Case {
        const char* title;
        std::vector<std::string> args;
        Socket socket;
        int status;
        const char* err;
        const char* output;  // a file the run writes, "" for none
        bool svf_out;        // the SVF on standard output
    };
    const Case cases[] = {
        {"exports to standard output, a device and a file",
         {QUORIN_INSPECT_BINARY, "--svf", "-", "--xsvf", "/dev/null", "--vcd", "o.vcd", "prog.s0"}, Socket::None, 0,
         "", "o.vcd", true},
        {"exports to standard output named as /dev/stdout, and a file",
         {QUORIN_INSPECT_BINARY, "--svf", "/dev/stdout", "--vcd", "o.vcd", "prog.s0"}, Socket::None, 0, "", "o.vcd",
         true},
        {"an export to a socket", {QUORIN_INSPECT_BINARY, "--svf", "s.sock", "--vcd", "o.vcd", "prog.s0"},
         Socket::Listening, 0, "", "o.vcd", false},
        {"an export to a socket that refuses it",
         {QUORIN_INSPECT_BINARY, "--svf", "s.sock", "--vcd", "o.vcd", "prog.s0"},
         Socket::Refusing, 1, "ERROR: can't write output file s.sock: Connection refused\n", "", false},
        {"quorin's recording sent to a device by a link", {QUORIN_BINARY, "dev", "20000"}, Socket::None, 0, "", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        TempDir trace;
        write_file(dir.file("prog.s0"), read_file(reference.dir.file("prog.s0")));
        write_file(dir.file("dev.stk"), TWO_WORDS);
        ASSERT_EQ(symlink("/dev/null", dir.file("dev.s0").c_str()), 0);
        int listener = -1;
        if (c.socket != Socket::None) {
            listener = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = dir.file("s.sock");
            ASSERT_LT(path.size(), sizeof address.sun_path);
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            if (c.socket == Socket::Listening) ASSERT_EQ(listen(listener, 1), 0);
        }
        std::vector<std::string> argv{"env", asan_options, "strace", "-f", "-o", trace.file("calls")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = run_program(dir.path, argv);
        if (c.socket == Socket::Listening) {
            // What the run sent, from the connection it left queued.
            const int connection = accept(listener, nullptr, nullptr);
            ASSERT_GE(connection, 0);
            std::string sent;
            char buffer[4096];
            for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;)
                sent.append(buffer, static_cast<std::size_t>(n));
            close(connection);
            EXPECT_EQ(sent.rfind("! prog.s0 ", 0), 0u);
        }
        if (listener != -1) close(listener);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (*c.output != '\0') EXPECT_EQ(read_file(dir.file(c.output)).rfind("$version ", 0), 0u);
        EXPECT_EQ(run.out.rfind("! prog.s0 ", 0) == 0, c.svf_out);
        EXPECT_EQ(descriptor_fault(read_file(trace.file("calls"))), "");
    }
}

// The number, among a run's calls of `syscall` as `strace -e trace=SYSCALL`
// shows them, of the first whose line holds `needle`: strace's `when=` for
// that one call. 0 for none.
int call_number(const std::string& trace, const std::string& syscall, const std::string& needle)
{
    std::istringstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(syscall + "(", 0) != 0) continue;
        ++count;
        if (line.find(needle) != std::string::npos) return count;
    }
    return 0;
}

// One call of the system's failed where the run makes it, found by what its
// line shows in a first run's trace: a file system without unnamed files
// (O_TMPFILE refused), /proc not mounted (the unnamed file's name there not
// found), an input that can no longer be opened once it was looked at. Each
// run ends as the case says, writes what it says, and its trace shows no
// descriptor misused and the standard ones left as they were.
TEST(SystemCallFaults, OneCallFailedWhereTheRunMakesIt)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    Recorded reference(TWO_WORDS, "20000");
    ASSERT_EQ(inspect(reference.dir.path, {"--svf", "o.svf", "prog.s0"}).status, 0);
    const std::vector<std::string> quorin{QUORIN_BINARY, "prog", "20000"};
    const std::vector<std::string> exports{QUORIN_INSPECT_BINARY, "--svf", "o.svf", "prog.s0"};
    struct Case {
        const char* title;
        std::vector<std::string> args;
        bool old;  // the output there before, its old text (with `linked`, a second link: written in place)
        const char* syscall;
        const char* needle;
        const char* fault;
        int status;
        const char* err;
        const char* output;  // what the run leaves: "o.svf" or "prog.s0" as the reference has it; nullptr:
                             // no o.svf
        const char* then = nullptr;  // a call the trace shows after the failed one
        bool linked = false;
    };
    const Case cases[] = {
        {"quorin without unnamed files", quorin, true, "openat", "O_TMPFILE", "error=EOPNOTSUPP", 0, "", "prog.s0"},
        {"the exports without unnamed files", exports, true, "openat", "O_TMPFILE", "error=EOPNOTSUPP", 0, "",
         "o.svf"},
        {"new exports without unnamed files", exports, false, "openat", "O_TMPFILE", "error=EISDIR", 0, "", "o.svf"},
        {"quorin without /proc", quorin, true, "newfstatat", "\"/proc/self/fd/", "error=ENOENT", 0, "", "prog.s0"},
        {"the exports without /proc", exports, false, "newfstatat", "\"/proc/self/fd/", "error=ENOENT", 0, "",
         "o.svf"},
        // The input's flags that cannot be set back to blocking reads: a
        // read failure with its reason, nothing written.
        {"an input whose flags cannot be set", exports, false, "fcntl", "F_SETFL", "error=EIO", 1,
         "ERROR: can't read prog.s0: Input/output error\n", nullptr},
        // A read of the input interrupted is made again; one that fails is
        // a read failure with its reason.
        {"an interrupted read of the recording", exports, false, "read", "/prog.s0>", "error=EINTR", 0, "", "o.svf"},
        {"a read of the recording that fails", exports, false, "read", "/prog.s0>", "error=EIO", 1,
         "ERROR: can't read prog.s0: Input/output error\n", nullptr},
        // A shared lock refused for a file open for writing only (EBADF, as
        // NFS answers): an exclusive one held instead.
        {"a shared lock on the new file refused (EBADF)", exports, true, "flock", "", "error=EBADF", 0, "", "o.svf",
         "LOCK_EX|LOCK_NB"},
        // Written in place: a flush that fails there fails the run, the
        // new text in the file.
        {"in place, a flush that fails", exports, true, "fsync", "/o.svf>", "error=EIO", 1, IO_ERROR_SVF, "o.svf",
         nullptr, true},
        // Looked at as a regular file, then not opened: read as any input is.
        {"a stacked file that will not open as a file",
         {QUORIN_INSPECT_BINARY, "--stk", "prog.stk", "--bank", "20000", "--svf", "o.svf", "prog.s0"}, false, "openat",
         "\"prog.stk\"", "error=EACCES", 0, "", "o.svf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        TempDir trace;
        write_file(dir.file("prog.stk"), TWO_WORDS);
        write_file(dir.file("prog.s0"), read_file(reference.dir.file("prog.s0")));
        if (c.old) write_file(dir.file(c.output), "old\n");
        if (c.linked) ASSERT_EQ(link(dir.file(c.output).c_str(), dir.file("link").c_str()), 0);
        const std::string output = c.output != nullptr ? c.output : "o.svf";
        std::vector<std::string> argv{"env", asan_options, "strace", "-y", "-o", trace.file("probe"), "-e",
                                      std::string("trace=") + c.syscall};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run_program(dir.path, argv).status, 0);
        const int when = call_number(read_file(trace.file("probe")), c.syscall, c.needle);
        ASSERT_GT(when, 0) << "no such call";
        // As before the probe, which wrote its output.
        if (c.old) write_file(dir.file(output), "old\n");
        else fs::remove(dir.file(output));
        argv = {"env", asan_options, "strace", "-f", "-o", trace.file("calls"), "-e",
                std::string("inject=") + c.syscall + ":" + c.fault + ":when=" + std::to_string(when)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = run_program(dir.path, argv);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (c.output != nullptr) EXPECT_TRUE(read_file(dir.file(output)) == read_file(reference.dir.file(output)));
        else EXPECT_FALSE(fs::exists(dir.file(output)));
        if (c.then != nullptr) {
            const std::string calls = read_file(trace.file("calls"));
            const std::size_t failed = calls.find("(INJECTED)");
            EXPECT_NE(failed, std::string::npos);
            EXPECT_NE(calls.find(c.then, failed), std::string::npos) << c.then << " after the failed call";
        }
        EXPECT_EQ(descriptor_fault(read_file(trace.file("calls"))), "");
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name.rfind(".quorin", 0), 0u) << name << " left behind";
        }
    }
}

// A device's flags that cannot be read: the export fails with the reason,
// and the device is never written with flags made of a failed answer. The
// call to fail is found in a first run's trace: the F_GETFL on the device.
TEST(SystemCallFaults, ADevicesFlagsUnread)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    Recorded reference(TWO_WORDS, "20000");
    const std::vector<std::string> args{QUORIN_INSPECT_BINARY, "--svf", "/dev/null", "prog.s0"};
    std::vector<std::string> argv{"env", asan_options, "strace", "-y", "-o", reference.dir.file(".trace"), "-e",
                                  "trace=fcntl"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run_program(reference.dir.path, argv).status, 0);
    std::istringstream lines(read_file(reference.dir.file(".trace")));
    int when = 0;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("fcntl(", 0) != 0) continue;
        ++count;
        if (line.find("</dev/null>, F_GETFL") != std::string::npos) when = count;
    }
    ASSERT_GT(when, 0) << "no F_GETFL on the device";
    argv = {"env", asan_options, "strace", "-o", "/dev/null", "-e",
            "inject=fcntl:error=EIO:when=" + std::to_string(when)};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = run_program(reference.dir.path, argv);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't write output file /dev/null: Input/output error\n");
}

// The order that makes a file outlast a power cut, as the system calls show
// it: every new file flushed before any name is given to it, and the folder
// flushed after the last rename or link, for both programs, new files and
// old, unnamed temporaries and hidden ones.
struct Call {
    std::string name;         // the system call
    std::string destination;  // a rename's or link's last name
    std::string fd_path;      // fsync: what its descriptor is open on
};

std::vector<Call> calls_in(const std::string& trace)
{
    std::vector<Call> calls;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        // "PID  name(...": the process ID padded to its column.
        const std::size_t open = line.find('(');
        const std::size_t space = open == std::string::npos ? open : line.rfind(' ', open);
        if (space == std::string::npos) continue;
        Call call{line.substr(space + 1, open - space - 1), "", ""};
        const std::size_t quote = line.rfind('"');
        const std::size_t start = quote == std::string::npos ? quote : line.rfind('"', quote - 1);
        if (start != std::string::npos) call.destination = line.substr(start + 1, quote - start - 1);
        const std::size_t path = line.find('<', open);
        if (path != std::string::npos) call.fd_path = line.substr(path + 1, line.find('>', path) - path - 1);
        calls.push_back(call);
    }
    return calls;
}

TEST(SystemCallFaults, FilesFlushedBeforeTheirNamesAndFoldersAfter)
{
    if (!can_trace()) GTEST_SKIP() << "needs strace, allowed to trace";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    Recorded reference(TWO_WORDS, "20000");
    const std::string recording = read_file(reference.dir.file("prog.s0"));
    struct Case {
        bool quorin;
        bool named;
        bool old;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                          Case{false, false, true}, Case{false, true, false}, Case{false, true, true}}) {
        SCOPED_TRACE(std::string(c.quorin ? "quorin" : "the exports") + (c.named ? ", hidden temporaries" : "") +
                     (c.old ? ", old files" : ", new files"));
        TempDir dir;
        write_file(dir.file("prog.stk"), TWO_WORDS);
        write_file(dir.file("prog.s0"), recording);
        const std::vector<std::string> outputs =
            c.quorin ? std::vector<std::string>{"prog.s0"} : std::vector<std::string>{"o.svf", "o.xsvf", "o.vcd"};
        if (c.old && !c.quorin)
            for (const std::string& name : outputs) write_file(dir.file(name), old_text(name));
        std::vector<std::string> argv{"env", asan_options};
        if (c.named) argv.push_back(c.quorin ? "QUORIN_NAMED_TEMPORARIES=1" : "QUORIN_INSPECT_NAMED_TEMPORARIES=1");
        argv.insert(argv.end(), {"strace", "-f", "-y", "-o", dir.file(".trace"), "-e",
                                 "trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat,openat"});
        if (c.quorin)
            argv.insert(argv.end(), {QUORIN_BINARY, "prog", "20000"});
        else
            argv.insert(argv.end(), {QUORIN_INSPECT_BINARY, "--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd",
                                     "prog.s0"});
        const RunResult run = run_program(dir.path, argv);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Call> calls = calls_in(read_file(dir.file(".trace")));
        const std::string folder = fs::canonical(dir.path).string();
        std::size_t first_name = calls.size();
        std::size_t last_name = 0;
        for (const std::string& output : outputs) {
            bool named = false;
            for (std::size_t i = 0; i < calls.size(); ++i)
                if (calls[i].name != "fsync" && calls[i].name != "openat" && calls[i].destination == output) {
                    named = true;
                    first_name = std::min(first_name, i);
                    last_name = std::max(last_name, i);
                }
            EXPECT_TRUE(named) << output << " never renamed or linked into place";
        }
        std::size_t files_flushed = 0;
        for (std::size_t i = 0; i < first_name; ++i)
            files_flushed += calls[i].name == "fsync" && calls[i].fd_path != folder;
        EXPECT_EQ(files_flushed, outputs.size()) << "files flushed before the first rename";
        bool folder_flushed = false;
        for (std::size_t i = last_name + 1; i < calls.size(); ++i)
            folder_flushed = folder_flushed || (calls[i].name == "fsync" && calls[i].fd_path == folder);
        EXPECT_TRUE(folder_flushed) << "the folder flushed after the last rename";
        // Once, however many of its files were renamed.
        std::size_t folder_flushes = 0;
        for (const Call& call : calls) folder_flushes += call.name == "fsync" && call.fd_path == folder;
        EXPECT_EQ(folder_flushes, 1u);
        // Each new file made as the file it is to be, before the umask: one
        // that replaces an old file its owner's alone until it takes the
        // old file's mode, a new export as cp makes one.
        const bool replacing = c.quorin || c.old;
        std::istringstream lines(read_file(dir.file(".trace")));
        std::size_t made = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("openat(") == std::string::npos ||
                (line.find("O_TMPFILE") == std::string::npos && line.find("O_EXCL") == std::string::npos))
                continue;
            made += line.find("EEXIST") == std::string::npos;  // a hidden name taken: the next is tried
            EXPECT_NE(line.find(replacing ? ", 0600)" : ", 0666)"), std::string::npos) << line;
        }
        EXPECT_EQ(made, outputs.size());
    }
}

} // namespace
