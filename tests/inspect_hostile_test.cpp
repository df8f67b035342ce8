// quorin-inspect on hostile inputs and outputs: devices, FIFOs and huge
// files as inputs; exports through links, onto devices, FIFOs and standard
// output, onto files it may not write or that a rename would change (other
// owners, hard links, mounts, closed folders), aimed at an input; a full
// disk; a run interrupted by a signal, while it replaces its files too; what
// a killed run leaves. POSIX hosts only: the tests use the shell, links,
// FIFOs, signals, file modes, owners and file size limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "dead_run_names.h"
#include "inspect_support.h"
#include "test_support.h"

namespace {

// Runs `command` under sh in `dir`: for what only a shell sets up (a full
// disk, standard output on a device).
RunResult shell(const std::string& dir, const std::string& command)
{
    return run_program(dir, {"sh", "-c", command});
}

const std::string INSPECT = QUORIN_INSPECT_BINARY;

// The words of TWO_WORDS as --words lists them.
const std::string TWO_WORDS_LIST = "0 0 01FFFF 123456789ABC\n1 1 020000 0FEDCBA98765\n";
const std::string HINT = "\nTry 'quorin-inspect --help' for more information.\n";

namespace fs = std::filesystem;

// Who runs a case: as the tests run; only as root; root in a mount namespace
// of its own (for a bind mount); as a user who owns none of the files (root's
// rights dropped where the tests run as root); or, only where the tests run
// as root, for files a setup gives owners: user 65534 alone (Nobody) or also
// in group 65533 (Member).
enum class As { Us, Root, RootMounting, Other, Nobody, Member };

struct FileCase {
    const char* title;
    void (*setup)(const std::string& dir);
    // Run by sh in the folder, "$@" being quorin-inspect and `args`; the
    // timeout ends a run that would hang (status 124).
    const char* command;
    std::vector<std::string> args;
    int status;
    std::string err;
    void (*check)(const std::string& dir, const RunResult& run);
    As as;
};

const char* const PLAIN = "exec timeout 10 \"$@\"";

void nothing(const std::string&) {}
void no_check(const std::string&, const RunResult&) {}

// The SVF of prog.s0 as a plain export writes it, to compare with; whole,
// as its first and last lines show.
void reference(const std::string& dir)
{
    EXPECT_EQ(inspect(dir, {"--svf", "reference.svf", "prog.s0"}).status, 0);
    const std::string svf = read_file(dir + "/reference.svf");
    EXPECT_EQ(svf.rfind("! prog.s0 ", 0), 0u);
    ASSERT_GE(svf.size(), 13u);
    EXPECT_EQ(svf.substr(svf.size() - 13), "STATE RESET;\n");
}
std::string reference_svf(const std::string& dir) { return read_file(dir + "/reference.svf"); }

void make_fifo(const std::string& dir)
{
    reference(dir);
    ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0600), 0);
}

void write_mode(const std::string& path, const std::string& text, fs::perms mode)
{
    write_file(path, text);
    fs::permissions(path, mode);
}

// A file of `text` with `mode`, owned by `uid` and `gid`.
void write_owned(const std::string& path, const std::string& text, fs::perms mode, uid_t uid, gid_t gid)
{
    write_mode(path, text, mode);
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
}

void expect_owner(const std::string& path, uid_t uid, gid_t gid, unsigned mode)
{
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, uid) << path;
    EXPECT_EQ(info.st_gid, gid) << path;
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
}

// For the cases whose standard output is the input: a copy to compare with
// (as a whole: a line by line account of a recording overwritten by a
// waveform would take more memory than the machine has).
void keep_inputs(const std::string& dir) { fs::copy_file(dir + "/prog.s0", dir + "/orig.s0"); }
void inputs_kept(const std::string& dir, const RunResult& run)
{
    EXPECT_TRUE(read_file(dir + "/prog.s0") == read_file(dir + "/orig.s0")) << "prog.s0 was written";
    EXPECT_EQ(read_file(dir + "/prog.stk"), TWO_WORDS);
    EXPECT_EQ(run.out, "");
}
std::string same_file(const std::string& export_name, const std::string& input)
{
    return "quorin-inspect: standard output, where the export " + export_name + " goes, and the input " + input +
           " are the same file" + HINT;
}

fs::perms mode_of(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

bool links_to(const std::string& link, const std::string& target)
{
    return fs::is_symlink(fs::symlink_status(link)) && fs::read_symlink(link) == target;
}

// A Unix socket bound at `path`, not yet listening; -1 when it can't be.
int bound_socket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    EXPECT_TRUE(bound) << path;
    if (!bound && fd >= 0) close(fd);
    return bound ? fd : -1;
}

const std::string LONG_NAME(246, 'n');
const std::string SOCKET_NAME(sizeof sockaddr_un::sun_path, 's');
int listener = -1;  // the socket case's, from its setup to its check

const FileCase FILE_CASES[] = {
    {"- is standard output", reference, "exec \"$@\" > so.txt", {"--svf", "-", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/so.txt"), reference_svf(dir)); },
     As::Us},
    // Standard output appended to a file that fills up part way (a file
    // size limit, as a full disk): the file cut back to what it held, its
    // earlier text kept, the system's reason given. The second case has
    // room for one byte: the first write takes it, the next one fails.
    {"- appended to a file that fills up", [](const std::string& dir) { write_file(dir + "/so.txt", "kept\n"); },
     "trap '' XFSZ; exec prlimit --fsize=5000 timeout 10 \"$@\" >> so.txt", {"--svf", "-", "prog.s0"}, 1,
     "ERROR: can't write standard output: File too large\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/so.txt"), "kept\n"); }, As::Us},
    // Written from its start: cut back to nothing, and the offset put back
    // there for whatever the shell writes next.
    {"- on a file that fills up, the shell writing after", nothing,
     "trap '' XFSZ; { prlimit --fsize=5000 timeout 10 \"$@\"; status=$?; echo after; exit $status; } > so.txt",
     {"--svf", "-", "prog.s0"}, 1, "ERROR: can't write standard output: File too large\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/so.txt"), "after\n"); }, As::Us},
    // A longer file reached through /proc: opened again, and written whole
    // from its start, as a file opened for writing is.
    {"/dev/fd/3 on a longer file", [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/so.txt", std::string(20000, 'j'));
     },
     "exec timeout 10 \"$@\" 3<> so.txt", {"--svf", "/dev/fd/3", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) { EXPECT_TRUE(read_file(dir + "/so.txt") == reference_svf(dir)); },
     As::Us},
    {"- appended to a file with room for one byte",
     [](const std::string& dir) { write_file(dir + "/so.txt", std::string(4999, 'k')); },
     "trap '' XFSZ; exec prlimit --fsize=5000 timeout 10 \"$@\" >> so.txt", {"--svf", "-", "prog.s0"}, 1,
     "ERROR: can't write standard output: File too large\n",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(read_file(dir + "/so.txt") == std::string(4999, 'k'));
     },
     As::Us},
    // A device is no file an export could overwrite: /dev/null as both
    // the input and standard output is read as the empty recording it is.
    {"- on the device that is the input", nothing, "exec timeout 10 \"$@\" > /dev/null", {"--svf", "-", "/dev/null"},
     1, "ERROR: /dev/null:1: missing; expected 4096 S1 records and the S9 record\n", no_check, As::Us},
    // Written in place (a second link), under a file size limit: a text
    // that just fits is written; one byte more is refused before the old
    // text is touched, as the write past the limit would fail part way.
    {"a linked file that just fits a file size limit",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/old.svf", "old\n");
         fs::create_hard_link(dir + "/old.svf", dir + "/old.link");
     },
     "trap '' XFSZ; exec prlimit --fsize=$(wc -c < reference.svf) timeout 10 \"$@\"", {"--svf", "old.svf", "prog.s0"},
     0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/old.link"), reference_svf(dir));
     },
     As::Us},
    {"a linked file one byte over a file size limit",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/old.svf", "old\n");
         fs::create_hard_link(dir + "/old.svf", dir + "/old.link");
     },
     "trap '' XFSZ; exec prlimit --fsize=$(($(wc -c < reference.svf) - 1)) timeout 10 \"$@\"",
     {"--svf", "old.svf", "prog.s0"}, 1, "ERROR: can't write output file old.svf: File too large\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/old.link"), "old\n"); }, As::Us},
    {"--words and an export on standard output", nothing, PLAIN, {"--words", "--svf", "-", "prog.s0"}, 2,
     "quorin-inspect: --words and the export - both write standard output" + HINT, no_check, As::Us},
    {"two exports on standard output", nothing, PLAIN, {"--svf", "-", "--vcd", "-", "prog.s0"}, 2,
     "quorin-inspect: only one export can go to standard output" + HINT, no_check, As::Us},
    // The shell opened an input as standard output: refused, as cp refuses
    // a file onto itself, before anything is written.
    {"- appended to the recording", keep_inputs, "exec timeout 10 \"$@\" >> prog.s0", {"--svf", "-", "prog.s0"}, 2,
     same_file("-", "prog.s0"), inputs_kept, As::Us},
    {"- on the recording opened for reading and writing", keep_inputs, "exec timeout 10 \"$@\" 1<> prog.s0",
     {"--vcd", "-", "prog.s0"}, 2, same_file("-", "prog.s0"), inputs_kept, As::Us},
    {"/dev/stdout appended to the recording", keep_inputs, "exec timeout 10 \"$@\" >> prog.s0",
     {"--xsvf", "/dev/stdout", "prog.s0"}, 2, same_file("/dev/stdout", "prog.s0"), inputs_kept, As::Us},
    {"- appended to the file on standard input", keep_inputs, "exec timeout 10 \"$@\" < prog.s0 >> prog.s0",
     {"--svf", "-", "-"}, 2, same_file("-", "- (standard input)"), inputs_kept, As::Us},
    {"- appended to the stacked file", keep_inputs, "exec timeout 10 \"$@\" >> prog.stk",
     {"--svf", "-", "--stk", "prog.stk", "--bank", "20000", "prog.s0"}, 2, same_file("-", "prog.stk"), inputs_kept,
     As::Us},
    {"- is standard input", nothing, "cat prog.s0 | timeout 10 \"$@\"", {"--words", "-"}, 0, "",
     [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); }, As::Us},
    // An empty pipe on standard input is an empty recording, not a FIFO
    // with no writer.
    {"nothing on standard input", nothing, "printf '' | timeout 10 \"$@\"", {"-"}, 1,
     "ERROR: standard input:1: missing; expected 4096 S1 records and the S9 record\n", no_check, As::Us},
    {"--stk - is standard input", nothing, "cat prog.stk | timeout 10 \"$@\"",
     {"--stk", "-", "--bank", "20000", "--words", "prog.s0"}, 0, "",
     [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); }, As::Us},
    // The writer holds the FIFO before quorin-inspect opens it: the
    // recording is larger than a pipe holds, so cat is still writing.
    {"a FIFO with a writer", make_fifo, "exec 3<>f; cat prog.s0 >&3 & exec 3>&-; exec timeout 10 \"$@\"",
     {"--words", "f"}, 0, "", [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); },
     As::Us},
    // The writer opens the FIFO a moment after quorin-inspect, as a writer
    // started just before it in the background may: it is waited for.
    {"a FIFO whose writer comes late", make_fifo, "(sleep 0.05; exec cat prog.s0 > f) & exec timeout 10 \"$@\"",
     {"--words", "f"}, 0, "", [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); },
     As::Us},
    // A writer that gives one byte, then the rest: every read counts, the
    // shortest too.
    {"a pipe written a byte at first", nothing,
     "{ head -c 1 prog.s0; sleep 0.2; tail -c +2 prog.s0; } | timeout 10 \"$@\"", {"--words", "-"}, 0, "",
     [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); }, As::Us},
    {"a FIFO written a byte at first", make_fifo,
     "(exec > f; head -c 1 prog.s0; sleep 0.2; tail -c +2 prog.s0) & exec timeout 10 \"$@\"",
     {"--stk", "prog.stk", "--bank", "20000", "--words", "f"}, 0, "",
     [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); }, As::Us},
    // Pipes give a bounded input a piece at a time, up to the bound and past.
    {"a pipe past the bound", nothing, "head -c 700000 /dev/zero | timeout 10 \"$@\"", {"-"}, 1,
     "ERROR: standard input: more than 655360 bytes, larger than any recording\n", no_check, As::Us},
    {"a FIFO past the bound", make_fifo, "(exec head -c 700000 /dev/zero > f) & exec timeout 10 \"$@\"", {"f"}, 1,
     "ERROR: f: more than 655360 bytes, larger than any recording\n", no_check, As::Us},
    {"a stacked pipe past the bound", nothing, "head -c 1100000 /dev/zero | timeout 10 \"$@\"",
     {"--stk", "-", "--bank", "20000", "prog.s0"}, 1,
     "ERROR: standard input: more than 1048576 bytes, larger than any stacked file\n", no_check, As::Us},
    // A closed standard stream is never an export's descriptor: the report
    // goes nowhere instead of into the export.
    {"standard input and error closed", reference, "exec timeout 10 \"$@\" <&- 2>&-", {"--svf", "new.svf", "prog.s0"}, 0,
     "", [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/new.svf"), reference_svf(dir)); },
     As::Us},
    {"every standard stream closed", nothing, "exec timeout 10 \"$@\" <&- >&- 2>&-", {"--svf", "new.svf", "prog.s0"},
     1, "", [](const std::string& dir, const RunResult&) { EXPECT_FALSE(file_exists(dir + "/new.svf")); }, As::Us},
    {"a closed standard input", nothing, "exec timeout 10 \"$@\" <&-", {"-"}, 1,
     "ERROR: can't read standard input: Bad file descriptor\n", no_check, As::Us},
    {"a recording FIFO with no writer", make_fifo, PLAIN, {"f"}, 1, "ERROR: can't read f: a FIFO with no writer\n",
     no_check, As::Us},
    // Looked at, not opened, until it is read as a FIFO: an open that gave
    // up on it at once would end the writer's write.
    {"a --stk FIFO with a writer", make_fifo, "(exec cat prog.stk > f) & exec timeout 10 \"$@\"",
     {"--stk", "f", "--bank", "20000", "--words", "prog.s0"}, 0, "",
     [](const std::string&, const RunResult& run) { EXPECT_EQ(run.out, TWO_WORDS_LIST); }, As::Us},
    // The hint that quorin adds .stk only where the name without it is a
    // stacked file quorin would read.
    {"a doubled suffix whose root is a folder", [](const std::string& dir) { fs::create_directory(dir + "/d.stk"); },
     PLAIN, {"--check-stk", "d.stk.stk"}, 1, "ERROR: can't open d.stk.stk: No such file or directory\n", no_check,
     As::Us},
    {"a doubled suffix whose root is a FIFO", [](const std::string& dir) { mkfifo((dir + "/f.stk").c_str(), 0600); },
     PLAIN, {"--check-stk", "f.stk.stk"}, 1, "ERROR: can't open f.stk.stk: No such file or directory\n", no_check,
     As::Us},
    {"a doubled suffix that is a folder", [](const std::string& dir) { fs::create_directory(dir + "/prog.stk.stk"); },
     PLAIN, {"--check-stk", "prog.stk.stk"}, 1, "ERROR: can't read prog.stk.stk: Is a directory\n", no_check,
     As::Us},
    {"a doubled suffix whose root is a file", nothing, PLAIN, {"--check-stk", "prog.stk.stk"}, 1,
     "ERROR: can't open prog.stk.stk: No such file or directory (quorin adds .stk to ROOT_NAME: for prog.stk give "
     "it prog)\n",
     no_check, As::Us},
    {"a --stk FIFO with no writer", make_fifo, PLAIN, {"--stk", "f", "--bank", "20000", "prog.s0"}, 1,
     "ERROR: can't read f: a FIFO with no writer\n", no_check, As::Us},
    {"an export FIFO with no reader",
     [](const std::string& dir) {
         make_fifo(dir);
         write_file(dir + "/keep.vcd", "keep\n");
     },
     PLAIN, {"--vcd", "keep.vcd", "--svf", "f", "prog.s0"}, 1,
     "ERROR: can't write output file f: a FIFO with no reader\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/keep.vcd"), "keep\n"); }, As::Us},
    {"a link is written through",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/real.svf", "old\n", fs::perms(0640));
         fs::create_symlink("real.svf", dir + "/link.svf");
     },
     PLAIN, {"--svf", "link.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/link.svf", "real.svf"));
         EXPECT_EQ(read_file(dir + "/real.svf"), reference_svf(dir));
         EXPECT_EQ(mode_of(dir + "/real.svf"), fs::perms(0640));
     },
     As::Us},
    // In a folder of its own: the absolute name replaces the folder's.
    {"a link by an absolute name",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/real.svf", "old\n");
         fs::create_directory(dir + "/sub");
         fs::create_symlink(dir + "/real.svf", dir + "/sub/absolute.svf");
     },
     PLAIN, {"--svf", "sub/absolute.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/sub/absolute.svf", dir + "/real.svf"));
         EXPECT_EQ(read_file(dir + "/real.svf"), reference_svf(dir));
     },
     As::Us},
    {"links through links, relative to their folders",
     [](const std::string& dir) {
         reference(dir);
         fs::create_directory(dir + "/sub");
         write_file(dir + "/real.svf", "old\n");
         fs::create_symlink("../real.svf", dir + "/sub/second");
         fs::create_symlink("sub/second", dir + "/first");
     },
     PLAIN, {"--svf", "first", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/first", "sub/second"));
         EXPECT_TRUE(links_to(dir + "/sub/second", "../real.svf"));
         EXPECT_EQ(read_file(dir + "/real.svf"), reference_svf(dir));
     },
     As::Us},
    {"a dangling link", [](const std::string& dir) { fs::create_symlink("gone.svf", dir + "/dangling.svf"); }, PLAIN,
     {"--svf", "dangling.svf", "prog.s0"}, 1, "ERROR: can't write output file dangling.svf: a dangling symbolic link\n",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/dangling.svf", "gone.svf"));
         EXPECT_FALSE(file_exists(dir + "/gone.svf"));
     },
     As::Us},
    {"/dev/null", nothing, PLAIN, {"--svf", "/dev/null", "prog.s0"}, 0, "",
     [](const std::string&, const RunResult&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }, As::Us},
    {"a link to /dev/null", [](const std::string& dir) { fs::create_symlink("/dev/null", dir + "/null.vcd"); }, PLAIN,
     {"--vcd", "null.vcd", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/null.vcd", "/dev/null"));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
     },
     As::Us},
    // As /dev/stdout is, with standard output on a file: the export is
    // standard output, so it gets it alone, and the link stays.
    {"a link to /proc/self/fd/1",
     [](const std::string& dir) {
         reference(dir);
         fs::create_symlink("/proc/self/fd/1", dir + "/out");
     },
     "exec \"$@\" > so.txt", {"--svf", "out", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_TRUE(links_to(dir + "/out", "/proc/self/fd/1"));
         EXPECT_EQ(read_file(dir + "/so.txt"), reference_svf(dir));
     },
     As::Us},
    // Another open file than standard output, reached through /proc: written
    // in place from its start, as opening it for writing would.
    {"a longer file open as /dev/fd/3",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/open.svf", std::string(100000, 'x'));
     },
     "exec 3<>open.svf; exec timeout 10 \"$@\"", {"--svf", "/dev/fd/3", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/open.svf"), reference_svf(dir)); },
     As::Us},
    // Connected to and written, as a device is; the listener reads it after.
    {"a socket",
     [](const std::string& dir) {
         reference(dir);
         listener = bound_socket(dir + "/s.sock");
         ASSERT_EQ(listen(listener, 1), 0);
     },
     PLAIN, {"--svf", "s.sock", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         // Never waits: a run that connected has closed by now.
         const int flags = fcntl(listener, F_GETFL);
         fcntl(listener, F_SETFL, flags | O_NONBLOCK);
         const int peer = accept(listener, nullptr, nullptr);
         std::string got;
         char buffer[4096];
         for (ssize_t n; peer >= 0 && (n = read(peer, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
         if (peer >= 0) close(peer);
         close(listener);
         EXPECT_EQ(got, reference_svf(dir));
         EXPECT_TRUE(fs::is_socket(dir + "/s.sock"));
     },
     As::Us},
    // Bound and closed: a connection is refused, and nothing is written
    // anywhere else, standard input included.
    {"a socket nobody listens on",
     [](const std::string& dir) {
         reference(dir);
         close(bound_socket(dir + "/s.sock"));
         write_file(dir + "/in.txt", "");
     },
     "exec timeout 10 \"$@\" 0<>in.txt", {"--svf", "s.sock", "prog.s0"}, 1,
     "ERROR: can't write output file s.sock: Connection refused\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/in.txt"), ""); }, As::Us},
    // A socket's name that fills a connection's address with no room for
    // its terminating NUL: too long to connect to, as the system would take
    // it unterminated. Bound at a short name and renamed; the message shortens
// the name to its first 100 bytes.
    {"a socket at a name as long as an address holds",
     [](const std::string& dir) {
         reference(dir);
         close(bound_socket(dir + "/s.sock"));
         ASSERT_EQ(rename((dir + "/s.sock").c_str(), (dir + "/" + SOCKET_NAME).c_str()), 0);
     },
     PLAIN, {"--svf", SOCKET_NAME, "prog.s0"}, 1, 
     "ERROR: can't write output file " + SOCKET_NAME.substr(0, 100) + "...: File name too long\n",
     [](const std::string& dir, const RunResult&) { EXPECT_TRUE(fs::is_socket(dir + "/" + SOCKET_NAME)); }, As::Us},
    {"a new file spelled twice", nothing, PLAIN, {"--svf", "new.svf", "--vcd", "./new.svf", "prog.s0"}, 2,
     "quorin-inspect: two exports name the same file new.svf" + HINT,
     [](const std::string& dir, const RunResult&) { EXPECT_FALSE(file_exists(dir + "/new.svf")); }, As::Us},
    {"a new file spelled through another folder", [](const std::string& dir) { fs::create_directory(dir + "/sub"); },
     PLAIN, {"--svf", "new.svf", "--xsvf", "sub/../new.svf", "prog.s0"}, 2,
     "quorin-inspect: two exports name the same file new.svf" + HINT,
     [](const std::string& dir, const RunResult&) { EXPECT_FALSE(file_exists(dir + "/new.svf")); }, As::Us},
    {"a directory", [](const std::string& dir) { fs::create_directory(dir + "/sub"); }, PLAIN,
     {"--svf", "sub", "prog.s0"}, 1, "ERROR: can't write output file sub: Is a directory\n",
     [](const std::string& dir, const RunResult&) { EXPECT_TRUE(fs::is_empty(dir + "/sub")); }, As::Us},
    {"a file of mode 600 stays 600",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/private.svf", "old\n", fs::perms(0600));
     },
     PLAIN, {"--svf", "private.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/private.svf"), reference_svf(dir));
         EXPECT_EQ(mode_of(dir + "/private.svf"), fs::perms(0600));
     },
     As::Us},
    // cp as root overwrites a read-only file, and so does this.
    {"a read-only file, as root",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/ro.svf", "old\n", fs::perms(0444));
     },
     PLAIN, {"--svf", "ro.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/ro.svf"), reference_svf(dir));
         EXPECT_EQ(mode_of(dir + "/ro.svf"), fs::perms(0444));
     },
     As::Root},
    {"another user's file keeps its owner and group, as root",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/theirs.svf", "old\n", fs::perms(0640));
         ASSERT_EQ(chown((dir + "/theirs.svf").c_str(), 65534, 65534), 0);
     },
     PLAIN, {"--svf", "theirs.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         struct stat info {};
         ASSERT_EQ(stat((dir + "/theirs.svf").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, 65534u);
         EXPECT_EQ(info.st_gid, 65534u);
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         EXPECT_EQ(read_file(dir + "/theirs.svf"), reference_svf(dir));
     },
     As::Root},
    // Only root may give a file away: the user's own replacement is theirs.
    {"root's file that anyone may write, by another user",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/shared.svf", "old\n", fs::perms(0666));
         fs::permissions(dir, fs::perms(0777));
     },
     PLAIN, {"--svf", "shared.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/shared.svf"), reference_svf(dir));
         expect_owner(dir + "/shared.svf", geteuid(), getegid(), 0666);
     },
     As::Other},
    {"a read-only file in a folder anyone may write",
     [](const std::string& dir) {
         write_mode(dir + "/ro.svf", "old\n", fs::perms(0444));
         fs::permissions(dir, fs::perms(0777));
     },
     PLAIN, {"--svf", "ro.svf", "prog.s0"}, 1, "ERROR: can't write output file ro.svf: Permission denied\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/ro.svf"), "old\n"); }, As::Other},
    // No file can be made in the folder, but this one may be written: it is
    // written in place, as cp writes it, and stays its owner's.
    {"a writable file in a read-only folder",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/w.svf", std::string(100000, 'x'), fs::perms(0666));
         fs::permissions(dir, fs::perms(0555));
     },
     PLAIN, {"--svf", "w.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         fs::permissions(dir, fs::perms(0755));
         EXPECT_EQ(read_file(dir + "/w.svf"), reference_svf(dir));
         expect_owner(dir + "/w.svf", geteuid(), getegid(), 0666);
     },
     As::Other},
    {"the user's own file in a read-only folder",
     [](const std::string& dir) {
         reference(dir);
         write_owned(dir + "/mine.svf", "old\n", fs::perms(0640), 65534, 65534);
         fs::permissions(dir, fs::perms(0555));
     },
     PLAIN, {"--svf", "mine.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/mine.svf"), reference_svf(dir));
         expect_owner(dir + "/mine.svf", 65534, 65534, 0640);
     },
     As::Nobody},
    // Writing and searching is all that making and renaming files takes.
    {"a folder the user may write but not read (mode 333)",
     [](const std::string& dir) {
         reference(dir);
         write_owned(dir + "/mine.svf", "old\n", fs::perms(0644), 65534, 65534);
         fs::permissions(dir, fs::perms(0333));
     },
     "umask 022; exec timeout 10 \"$@\"", {"--svf", "mine.svf", "--vcd", "new.vcd", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/mine.svf"), reference_svf(dir));
         expect_owner(dir + "/mine.svf", 65534, 65534, 0644);
         EXPECT_EQ(read_file(dir + "/new.vcd").rfind("$version quorin-inspect $end\n", 0), 0u);
         expect_owner(dir + "/new.vcd", 65534, 65534, 0644);
     },
     As::Nobody},
    // A rename would make these the user's (or the user's group's); cp
    // writes them in place, their owner and group kept, and so does this.
    {"another user's file that the user's group may write",
     [](const std::string& dir) {
         reference(dir);
         write_owned(dir + "/team.svf", "old\n", fs::perms(0664), 65533, 65533);
         fs::permissions(dir, fs::perms(0777));
     },
     PLAIN, {"--svf", "team.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/team.svf"), reference_svf(dir));
         expect_owner(dir + "/team.svf", 65533, 65533, 0664);
     },
     As::Member},
    {"the user's own file of a group the user is not in",
     [](const std::string& dir) {
         reference(dir);
         write_owned(dir + "/mine.svf", "old\n", fs::perms(0664), 65534, 65533);
         fs::permissions(dir, fs::perms(0777));
     },
     PLAIN, {"--svf", "mine.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/mine.svf"), reference_svf(dir));
         expect_owner(dir + "/mine.svf", 65534, 65533, 0664);
     },
     As::Nobody},
    // No rename may replace another user's file in a sticky folder.
    {"another user's file that anyone may write, in a sticky folder",
     [](const std::string& dir) {
         reference(dir);
         write_mode(dir + "/w.svf", "old\n", fs::perms(0666));
         fs::permissions(dir, fs::perms(01777));
     },
     PLAIN, {"--svf", "w.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/w.svf"), reference_svf(dir));
         expect_owner(dir + "/w.svf", geteuid(), getegid(), 0666);
     },
     As::Other},
    // Written in place: the other name has the new text too, and the
    // longer old text is cut.
    {"a file with another hard link",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/one.svf", std::string(100000, 'x'));
         fs::create_hard_link(dir + "/one.svf", dir + "/two.svf");
     },
     PLAIN, {"--svf", "one.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/two.svf"), reference_svf(dir));
         EXPECT_TRUE(fs::equivalent(dir + "/one.svf", dir + "/two.svf"));
     },
     As::Us},
    // An attribute that a new file would not have is kept by writing in
    // place, as quorin keeps it on its output.
    {"a file with an extended attribute",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/tagged.svf", "old\n");
         ASSERT_EQ(setxattr((dir + "/tagged.svf").c_str(), "user.board", "rev-b", 5, 0), 0);
     },
     PLAIN, {"--svf", "tagged.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/tagged.svf"), reference_svf(dir));
         char value[16] = {};
         EXPECT_EQ(getxattr((dir + "/tagged.svf").c_str(), "user.board", value, sizeof value), 5);
         EXPECT_STREQ(value, "rev-b");
     },
     As::Us},
    // No rename replaces a file mounted on a name; cp writes it, and so
    // does this. Outside the namespace the name shows what the mount hid.
    {"a bind-mounted file",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/source.svf", std::string(100000, 'x'));
         write_file(dir + "/mounted.svf", "under the mount\n");
     },
     "exec unshare -m sh -c 'mount --bind source.svf mounted.svf && exec timeout 10 \"$@\"' sh \"$@\"",
     {"--svf", "mounted.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/source.svf"), reference_svf(dir));
         EXPECT_EQ(read_file(dir + "/mounted.svf"), "under the mount\n");
     },
     As::RootMounting},
    // From another file system, where the kernel shows no mount's root
    // (statx missing, as before Linux 4.11): the folder's device tells it.
    {"a file bind-mounted from another file system, no statx",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/mounted.svf", "under the mount\n");
         fs::create_directory(dir + "/m");
     },
     "exec unshare -m sh -c 'mount -t tmpfs none m && printf old > m/source.svf && "
     "mount --bind m/source.svf mounted.svf && ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 timeout 10 "
     "strace -f -o /dev/null -e inject=statx:error=ENOSYS \"$@\"; status=$?; cp m/source.svf seen.svf; "
     "exit $status' sh \"$@\"",
     {"--svf", "mounted.svf", "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/seen.svf"), reference_svf(dir));
         EXPECT_EQ(read_file(dir + "/mounted.svf"), "under the mount\n");
     },
     As::RootMounting},
    // A new file: as the umask leaves 0666.
    {"a name of 246 bytes", reference, "umask 027; exec timeout 10 \"$@\"", {"--svf", LONG_NAME, "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/" + LONG_NAME), reference_svf(dir));
         EXPECT_EQ(mode_of(dir + "/" + LONG_NAME), fs::perms(0640));
     },
     As::Us},
    {"a new file under no umask", reference, "umask 0; exec timeout 10 \"$@\"", {"--svf", "new.svf", "prog.s0"}, 0,
     "", [](const std::string& dir, const RunResult&) { EXPECT_EQ(mode_of(dir + "/new.svf"), fs::perms(0666)); },
     As::Us},
    // Where the system has no unnamed files: a short hidden name, removed
    // by the rename, and a new file's mode as the umask leaves it.
    // The first hidden name is taken by a folder (the run's process ID is
    // the shell's): the next is used, and the folder stays, as no run makes
    // one. A file under it would be an earlier process's of that ID, and
    // removed.
    {"a name of 246 bytes, by a hidden temporary", reference,
     "umask 027; mkdir .quorin-inspect.$$.0; echo $$ > pid; QUORIN_INSPECT_NAMED_TEMPORARIES=1 exec \"$@\"",
     {"--svf", LONG_NAME, "prog.s0"}, 0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/" + LONG_NAME), reference_svf(dir));
         EXPECT_EQ(mode_of(dir + "/" + LONG_NAME), fs::perms(0640));
         std::string pid = read_file(dir + "/pid");
         pid.pop_back();
         const std::string taken = dir + "/.quorin-inspect." + pid + ".0";
         EXPECT_TRUE(fs::is_directory(taken));
         fs::remove(taken);
     },
     As::Us},
    // Every hidden name the run may take taken (by folders, which no run
    // removes; the run's process ID is the shell's): no new file, and the
    // reason the system gave for the last.
    {"every hidden name taken", reference,
     "i=0; while [ $i -lt 100 ]; do mkdir .quorin-inspect.$$.$i; i=$((i + 1)); done; "
     "QUORIN_INSPECT_NAMED_TEMPORARIES=1 exec \"$@\"",
     {"--svf", "new.svf", "prog.s0"}, 1, "ERROR: can't write output file new.svf: File exists\n",
     [](const std::string& dir, const RunResult&) {
         EXPECT_FALSE(file_exists(dir + "/new.svf"));
         std::size_t taken = 0;
         for (const auto& entry : fs::directory_iterator(dir))
             if (entry.path().filename().string().rfind(".quorin-inspect.", 0) == 0) {
                 fs::remove(entry.path());
                 ++taken;
             }
         EXPECT_EQ(taken, 100u);
     },
     As::Us},
    {"all or nothing", [](const std::string& dir) { write_file(dir + "/keep.svf", "keep\n"); }, PLAIN,
     {"--svf", "keep.svf", "--vcd", "nodir/x.vcd", "prog.s0"}, 1,
     "ERROR: can't write output file nodir/x.vcd: No such file or directory\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/keep.svf"), "keep\n"); }, As::Us},
    // The temporary written for keep.svf is removed.
    {"all or nothing, by hidden temporaries", [](const std::string& dir) { write_file(dir + "/keep.svf", "keep\n"); },
     "QUORIN_INSPECT_NAMED_TEMPORARIES=1 exec timeout 10 \"$@\"",
     {"--svf", "keep.svf", "--vcd", "nodir/x.vcd", "prog.s0"}, 1,
     "ERROR: can't write output file nodir/x.vcd: No such file or directory\n",
     [](const std::string& dir, const RunResult&) { EXPECT_EQ(read_file(dir + "/keep.svf"), "keep\n"); }, As::Us},
    // Old files kept aside by a second link, as where names cannot be
    // exchanged: each replaced, the links gone.
    {"old files replaced, by hidden temporaries",
     [](const std::string& dir) {
         reference(dir);
         write_file(dir + "/old.svf", "old\n");
         write_file(dir + "/old.vcd", "old\n");
     },
     "QUORIN_INSPECT_NAMED_TEMPORARIES=1 exec timeout 10 \"$@\"", {"--svf", "old.svf", "--vcd", "old.vcd", "prog.s0"},
     0, "",
     [](const std::string& dir, const RunResult&) {
         EXPECT_EQ(read_file(dir + "/old.svf"), reference_svf(dir));
         EXPECT_EQ(read_file(dir + "/old.vcd").rfind("$version quorin-inspect", 0), 0u);
     },
     As::Us},
    // Every failure to write says why, in the system's words.
    {"a file as a folder", nothing, PLAIN, {"--svf", "prog.s0/x.svf", "prog.s0"}, 1,
     "ERROR: can't write output file prog.s0/x.svf: Not a directory\n", no_check, As::Us},
    {"a name of 256 bytes", nothing, PLAIN, {"--svf", std::string(256, 'n'), "prog.s0"}, 1,
     "ERROR: can't write output file " + std::string(100, 'n') + "...: File name too long\n", no_check, As::Us},
    {"a file name with control bytes", nothing, PLAIN, {"miss\x1B[1m.s0"}, 1,
     "ERROR: can't open miss\\x1B[1m.s0: No such file or directory\n", no_check, As::Us},
    {"a stacked file that is missing", nothing, PLAIN, {"--check-stk", "missing.stk"}, 1,
     "ERROR: can't open missing.stk: No such file or directory\n", no_check, As::Us},
    {"a stacked file that may not be read", [](const std::string& dir) {
         fs::permissions(dir + "/prog.stk", fs::perms(0));
         fs::permissions(dir, fs::perms(0755));
     },
     PLAIN, {"--check-stk", "prog.stk"}, 1, "ERROR: can't open prog.stk: Permission denied\n", no_check, As::Other},
    {"a long --chain with control bytes", nothing, PLAIN,
     {"--chain", "\x1B[2J" + std::string(600, '8') + ",T", "prog.s0"}, 2,
     "quorin-inspect: --chain \\x1B[2J" + std::string(93, '8') + "...: device 1, \"\\x1B[2J" + std::string(93, '8') +
         "...\", is neither T nor an instruction-register length" + HINT,
     no_check, As::Us},
};

// The command that runs a case as `as` says, `program` being a binary that
// user may run; empty when that cannot be arranged here.
std::string as_user(As as, const std::string& command, const std::string& program)
{
    const bool root = geteuid() == 0;
    if (as == As::Root) return root ? command : "";
    if (as == As::RootMounting)
        return root && on_path("unshare") && probe_status({"unshare", "-m", "true"}) == 0 ? command : "";
    if ((as == As::Nobody || as == As::Member) && !root) return "";
    if (as != As::Us && root) {
        const std::string groups = as == As::Member ? "--groups=65533 " : "--clear-groups ";
        const std::string drop = "setpriv --reuid=65534 --regid=65534 " + groups;
        if (!on_path("setpriv") || probe_status({"sh", "-c", drop + "test -x \"$0\"", program}) != 0)
            return "";
        return "exec " + drop + "sh -c '" + command + "' sh \"$@\"";
    }
    return command;
}

TEST(InspectHostile, FilesFromAnywhere)
{
    // A copy of the binary that another user can reach, wherever the build
    // tree lies.
    TempDir tools;
    const std::string copy = tools.file("quorin-inspect");
    fs::copy_file(INSPECT, copy);
    fs::permissions(tools.path, fs::perms(0755));
    fs::permissions(copy, fs::perms(0755));
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.title);
        const bool dropped = c.as == As::Other || c.as == As::Nobody || c.as == As::Member;
        const std::string program = dropped ? copy : INSPECT;
        const std::string command = as_user(c.as, c.command, program);
        if (command.empty()) {
            const char* needs = c.as == As::Root ? "root" : c.as == As::RootMounting ? "root and mount namespaces"
                                                                                      : "setpriv as root";
            std::printf("skipped \"%s\": needs %s\n", c.title, needs);
            continue;
        }
        const std::string title = c.title;
        const bool needs_proc = title.find("/proc") != std::string::npos || title.find("/dev/fd") != std::string::npos;
        if (needs_proc && !fs::exists("/proc/self/fd")) continue;
        Recorded recorded(TWO_WORDS, "20000");
        const std::string& dir = recorded.dir.path;
        c.setup(dir);
        std::vector<std::string> argv{"sh", "-c", command, "sh", program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = run_program(dir, argv);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        c.check(dir, run);
        fs::permissions(dir, fs::perms(0755));
        // Never a file called "-", never a temporary file left behind.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name, "-");
            EXPECT_EQ(name.rfind(".quorin-inspect", 0), std::string::npos) << name;
        }
    }
}

// Blocked while writing a VCD into a FIFO that is read no further, the run
// has written its SVF's temporary file and replaced nothing; a signal then
// ends it by that signal, with the old SVF as it was and no temporary file
// left. With named temporaries the handler must remove one; with an
// unnamed one even SIGKILL leaves none. A signal ignored when the run began
// (nohup) stays ignored: the run goes on to the end.
TEST(InspectHostile, AnInterruptedRunLeavesNoTemporaryFile)
{
    struct Case {
        int signal_number;
        bool named;
        bool ignored;
    };
    const Case cases[] = {{SIGTERM, true, false}, {SIGINT, true, false}, {SIGHUP, true, false},
                          {SIGQUIT, true, false}, {SIGKILL, false, false}, {SIGHUP, true, true},
                          {SIGINT, false, true},  {SIGTERM, true, true},  {SIGQUIT, false, true}};
    for (const auto& [signal_number, named, ignored] : cases) {
        SCOPED_TRACE(std::string(strsignal(signal_number)) + (ignored ? ", ignored" : ""));
        Recorded recorded(TWO_WORDS, "20000");
        const std::string& dir = recorded.dir.path;
        write_file(dir + "/keep.svf", "keep\n");
        ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0600), 0);
        const int reader = open((dir + "/f").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const pid_t child = fork();
        if (child == 0) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_UNBLOCK, &all, nullptr);
            for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
            const rlimit no_core{0, 0};  // SIGQUIT ends a run with a core dump
            setrlimit(RLIMIT_CORE, &no_core);
            if (ignored) signal(signal_number, SIG_IGN);
            if (named) setenv("QUORIN_INSPECT_NAMED_TEMPORARIES", "1", 1);
            const int null = open("/dev/null", O_WRONLY);
            if (chdir(dir.c_str()) != 0 || null < 0) _exit(127);
            dup2(null, STDOUT_FILENO);
            execl(INSPECT.c_str(), INSPECT.c_str(), "--svf", "keep.svf", "--vcd", "f", "prog.s0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        // Blocked once the pipe is full.
        int capacity = 65536;
#ifdef F_GETPIPE_SZ
        capacity = fcntl(reader, F_GETPIPE_SZ);
#endif
        int queued = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(queued, capacity);
        std::size_t temporaries = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            temporaries += entry.path().filename().string().rfind(".quorin-inspect", 0) == 0;
        EXPECT_EQ(temporaries, named ? 1u : 0u);

        kill(child, signal_number);
        int status = 0;
        if (ignored) {
            // Still writing; drained, it ends as a run that nothing stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended by an ignored signal: " << status;
            const int flags = fcntl(reader, F_GETFL);
            fcntl(reader, F_SETFL, flags & ~O_NONBLOCK);
            char bytes[65536];
            while (read(reader, bytes, sizeof bytes) > 0) {
            }
            ASSERT_EQ(waitpid(child, &status, 0), child);
            close(reader);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(read_file(dir + "/keep.svf").rfind("! prog.s0 ", 0), 0u);
            continue;
        }
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(reader);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(read_file(dir + "/keep.svf"), "keep\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"f", "keep.svf", "prog.s0", "prog.stk"}));
    }
}

TEST(InspectHostile, InputsAreBounded)
{
    Recorded recorded(TWO_WORDS, "20000");
    std::filesystem::create_directory(recorded.dir.file("folder.s0"));
    // A recording of the bound's bytes is read, and refused for what it
    // holds; one byte more is not read.
    write_file(recorded.dir.file("at.s0"), std::string(655360, 'x'));
    write_file(recorded.dir.file("over.s0"), std::string(655361, 'x'));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/dev/zero"}, "ERROR: /dev/zero: more than 655360 bytes, larger than any recording\n"},
        {{"at.s0"}, "ERROR: at.s0:1: \"" + std::string(40, 'x') + "...\" has no line feed; lines end with CR LF or LF\n"},
        {{"over.s0"}, "ERROR: over.s0: more than 655360 bytes, larger than any recording\n"},
        {{"--stk", "/dev/zero", "--bank", "2000", "prog.s0"},
         "ERROR: /dev/zero: more than 1048576 bytes, larger than any stacked file\n"},
        {{"folder.s0"}, "ERROR: can't read folder.s0: Is a directory\n"},
        // A regular file that fails to read, whichever way it is read.
        {{"/proc/self/mem"}, "ERROR: can't read /proc/self/mem: Input/output error\n"},
        {{"--check-stk", "/proc/self/mem"}, "ERROR: can't read /proc/self/mem: Input/output error\n"},
        {{"--stk", "/proc/self/mem", "--bank", "20000", "prog.s0"},
         "ERROR: can't read /proc/self/mem: Input/output error\n"},
        {{"--check-stk", "folder.s0"}, "ERROR: can't read folder.s0: Is a directory\n"},
        {{"missing.s0"}, "ERROR: can't open missing.s0: No such file or directory\n"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args[0]);
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    // A long line is quoted by a short prefix.
    write_file(recorded.dir.file("long.s0"), std::string(200000, 'S'));
    const RunResult run = inspect(recorded.dir.path, {"long.s0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ERROR: long.s0:1: \"" + std::string(40, 'S') + "...\" has no line feed; lines end with CR LF or LF\n");
}

// Memory that runs out is said as such, never as a file that cannot be
// read: a limit on the address space, swept from where nothing runs to
// where everything does, meets the 1 MiB buffer that a stacked file from a
// pipe is read into.
// A FIFO that already holds more than the bound when the run first reads
// it: that read takes no more than the bound and one byte.
TEST(InspectHostile, AFifoFullerThanTheBoundAtTheFirstRead)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("f").c_str(), 0600), 0);
    const int fifo = open(dir.file("f").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(fifo, -1);
    constexpr std::size_t PAST_THE_BOUND = 655360 + 2;
    if (fcntl(fifo, F_SETPIPE_SZ, 1 << 20) < static_cast<int>(PAST_THE_BOUND)) {
        close(fifo);
        GTEST_SKIP() << "a pipe here holds less than the bound";
    }
    const std::string zeros(PAST_THE_BOUND, '\0');
    ASSERT_EQ(write(fifo, zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
    const RunResult run = inspect(dir.path, {"f"});
    close(fifo);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: f: more than 655360 bytes, larger than any recording\n");
}

TEST(InspectHostile, NoMemoryIsNotAReadFailure)
{
    TempDir dir;
    // A sanitized build reserves more address space than any limit here.
    if (shell(dir.path, "ulimit -v 16000; exec " + INSPECT + " --version").status != 0)
        GTEST_SKIP() << "does not run in 16 MB of address space";
    int short_of_memory = 0;
    for (int kilobytes = 1000; kilobytes <= 16000; kilobytes += 250) {
        SCOPED_TRACE(kilobytes);
        const std::string limit = "ulimit -v " + std::to_string(kilobytes) + "; ";
        const RunResult run = shell(dir.path, limit + "printf '' | exec " + INSPECT + " --check-stk -");
        EXPECT_EQ(run.err.find("can't read"), std::string::npos) << run.err;
        short_of_memory += run.err == "ERROR: can't allocate memory to read standard input\n";
    }
    EXPECT_GT(short_of_memory, 0);
}

TEST(InspectHostile, AnExportNeverOverwritesAnInput)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string good = read_file(recorded.dir.file("prog.s0"));
    ASSERT_EQ(link(recorded.dir.file("prog.s0").c_str(), recorded.dir.file("same.s0").c_str()), 0);
    const std::vector<std::string> cases[] = {
        {"prog.s0", "--svf", "prog.s0"},
        {"prog.s0", "--vcd", "./prog.s0"},
        {"prog.s0", "--svf", "same.s0"},  // another name of the same file
        {"--stk", "prog.stk", "--bank", "20000", "--svf", "prog.stk", "prog.s0"},
        {"prog.s0", "--svf", "out.txt", "--vcd", "out.txt"},
        {"missing.s0", "--svf", "missing.s0"},  // one name, though no file has it
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[2]);
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind("quorin-inspect: ", 0), 0u) << run.err;
        EXPECT_EQ(read_file(recorded.dir.file("prog.s0")), good);
        EXPECT_EQ(read_file(recorded.dir.file("prog.stk")), TWO_WORDS);
        EXPECT_FALSE(file_exists(recorded.dir.file("out.txt")));
    }
}

// The report or word list goes out before any export replaces a file: when
// standard output fails, every file is as it was.
TEST(InspectHostile, OutputThatCannotBeWrittenIsAFailure)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string keep = recorded.dir.file("keep.svf");
    write_file(keep, "keep\n");
    const char* const cases[] = {"--words prog.s0", "prog.s0", "--svf keep.svf prog.s0",
                                 "--words --vcd keep.svf prog.s0", "--svf - prog.s0", "--check-stk prog.stk",
                                 "--help", "--version"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const RunResult run = shell(recorded.dir.path, INSPECT + " " + args + " > /dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: can't write standard output: No space left on device\n");
        EXPECT_TRUE(read_file(keep) == "keep\n") << "keep.svf was replaced";
    }
    // A pipe whose reader is gone: SIGPIPE ends the run, which removes its
    // temporary file and replaces nothing.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        signal(SIGPIPE, SIG_DFL);
        setenv("QUORIN_INSPECT_NAMED_TEMPORARIES", "1", 1);
        if (chdir(recorded.dir.path.c_str()) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(127);
        execl(INSPECT.c_str(), INSPECT.c_str(), "--svf", "keep.svf", "prog.s0", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_TRUE(read_file(keep) == "keep\n") << "keep.svf was replaced";
    for (const auto& entry : fs::directory_iterator(recorded.dir.path))
        EXPECT_EQ(entry.path().filename().string().rfind(".quorin-inspect", 0), std::string::npos);
}

// The hidden files of the runs in `dir`, by name.
std::vector<std::string> hidden_files(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".quorin-inspect.", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A run held back by strace at its second rename (for three seconds, or made
// to fail there) while a signal comes. Every rename is undone by a fault or
// a signal the run sees; SIGKILL, which no program sees, may leave a hidden
// file per export, each export whole (old or new), and the next run in the
// folder removes those files.
TEST(InspectHostile, FilesAreReplacedAllOrNone)
{
    if (!on_path("strace") || probe_status({"strace", "-o", "/dev/null", "true"}) != 0)
        GTEST_SKIP() << "needs strace, allowed to trace";
    struct Case {
        const char* inject;
        int signal_number;  // 0: none
        bool named;         // the old files kept by a second link, not by an exchange
    };
    const Case cases[] = {{"error=EIO:when=2", 0, false},
                          {"delay_enter=3000000:when=2", SIGTERM, false},
                          {"delay_enter=3000000:when=2", SIGQUIT, false},
                          {"delay_enter=3000000:when=2", SIGKILL, false},
                          {"error=EIO:when=2", 0, true}};
    const char* const kinds[] = {"svf", "xsvf", "vcd"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal_number == 0 ? c.inject : strsignal(c.signal_number)) +
                     (c.named ? ", by hidden temporaries" : ""));
        Recorded recorded(TWO_WORDS, "20000");
        const std::string& dir = recorded.dir.path;
        ASSERT_EQ(inspect(dir, {"--svf", "new.svf", "--xsvf", "new.xsvf", "--vcd", "new.vcd", "prog.s0"}).status, 0);
        for (const char* kind : kinds) write_file(dir + "/o." + kind, std::string("old ") + kind + "\n");
        const std::string inject = std::string("inject=?rename,?renameat,renameat2:") + c.inject;
        const pid_t child = fork();
        if (child == 0) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_UNBLOCK, &all, nullptr);
            for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
            const rlimit no_core{0, 0};  // SIGQUIT ends a run with a core dump
            setrlimit(RLIMIT_CORE, &no_core);
            // In a sanitized build: LeakSanitizer cannot work under ptrace.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
            if (c.named) setenv("QUORIN_INSPECT_NAMED_TEMPORARIES", "1", 1);
            const int null = open("/dev/null", O_WRONLY);
            const int err = open((dir + "/.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (chdir(dir.c_str()) != 0 || null < 0 || err < 0) _exit(127);
            dup2(null, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execlp("strace", "strace", "-f", "-o", "/dev/null", "-e", inject.c_str(), INSPECT.c_str(), "--svf", "o.svf",
                   "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        if (c.signal_number != 0) {
            // The first hidden name comes with the first rename; the second
            // rename, held back, follows at once.
            std::vector<std::string> hidden;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while ((hidden = hidden_files(dir)).empty() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_FALSE(hidden.empty());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const pid_t run = static_cast<pid_t>(std::stol(hidden[0].substr(std::strlen(".quorin-inspect."))));
            EXPECT_EQ(hidden[0], ".quorin-inspect." + std::to_string(run) + ".0");  // the first name a run tries
            EXPECT_EQ(kill(run, c.signal_number), 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.signal_number == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(read_file(dir + "/.err"), "ERROR: can't write output file o.xsvf: Input/output error\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
        }
        for (const char* kind : kinds) {
            const std::string got = read_file(dir + "/o." + kind);
            if (c.signal_number == SIGKILL && got != std::string("old ") + kind + "\n")
                EXPECT_TRUE(got == read_file(dir + "/new." + kind)) << kind << " is neither old nor new";
            else
                EXPECT_EQ(got, std::string("old ") + kind + "\n");
        }
        if (c.signal_number == SIGKILL) {
            const std::vector<std::string> left = hidden_files(dir);
            EXPECT_GE(left.size(), 1u);
            EXPECT_LE(left.size(), 3u);
            EXPECT_EQ(inspect(dir, {"--svf", "again.svf", "prog.s0"}).status, 0);
        }
        EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});
    }
}

// What runs that died left (SIGKILL, a power cut) is removed by the next run
// that writes into the folder; a file a run still holds, whatever its
// number, or one that only looks like a run's, stays.
TEST(InspectHostile, TheNextRunRemovesWhatDeadRunsLeft)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string& dir = recorded.dir.path;
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string gone = ".quorin-inspect." + std::to_string(dead);
    const auto names =
        dead_run_names(".quorin-inspect.", ".quorin.", std::to_string(dead), std::to_string(getpid()));
    for (const LeftName& left : names) write_file(dir + "/" + left.name, "left\n");
    const std::vector<int> held = hold_names(dir, names);
    ASSERT_EQ(held.size(), 2u);
    // Only files: a folder or a link under a dead run's name is not one it made.
    fs::create_directory(dir + "/" + gone + ".1");
    fs::create_symlink("prog.s0", dir + "/" + gone + ".2");
    // The run's own process ID is the shell's: a name that carries it is an
    // earlier process's of that ID, and is removed too.
    const RunResult run = run_program(dir, {"sh", "-c",
                                            "echo $$ > pid; echo left > .quorin-inspect.$$.0; exec \"$0\" --svf "
                                            "out.svf prog.s0",
                                            QUORIN_INSPECT_BINARY});
    let_go(held);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const LeftName& left : names) EXPECT_EQ(file_exists(dir + "/" + left.name), left.kept) << left.name;
    std::string own = read_file(dir + "/pid");
    ASSERT_FALSE(own.empty());
    own.pop_back();
    EXPECT_FALSE(file_exists(dir + "/.quorin-inspect." + own + ".0"));
    EXPECT_TRUE(fs::is_directory(dir + "/" + gone + ".1"));
    EXPECT_TRUE(links_to(dir + "/" + gone + ".2", "prog.s0"));
    EXPECT_EQ(read_file(dir + "/out.svf").rfind("! prog.s0 ", 0), 0u);
}

// An append-only file takes no rename and no write from the start: refused
// at once, as cp refuses it, with the reason.
TEST(InspectHostile, AnAppendOnlyFileIsRefused)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string file = recorded.dir.file("log.svf");
    write_file(file, "old\n");
    if (geteuid() != 0 || !on_path("chattr") || probe_status({"chattr", "+a", file}) != 0)
        GTEST_SKIP() << "needs root and chattr on the folder's file system";
    const RunResult run = inspect(recorded.dir.path, {"--svf", "log.svf", "prog.s0"});
    probe_status({"chattr", "-a", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't write output file log.svf: Operation not permitted\n");
    EXPECT_EQ(read_file(file), "old\n");
}

// A file size limit stands in for a full disk: the export fails part way,
// and the file it would have replaced is left as it was, with no partial
// file beside it.
TEST(InspectHostile, AFailedExportLeavesTheOldFileAlone)
{
    Recorded recorded(TWO_WORDS, "20000");
    write_file(recorded.dir.file("old.vcd"), "old waveform\n");
    const RunResult run =
        shell(recorded.dir.path, "trap '' XFSZ; ulimit -f 64; exec " + INSPECT + " --vcd old.vcd prog.s0");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't write output file old.vcd: File too large\n");
    EXPECT_EQ(read_file(recorded.dir.file("old.vcd")), "old waveform\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recorded.dir.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "prog.stk, prog.s0 and old.vcd only";

    // Written in place (a second hard link), the limit is known before the
    // first byte is: the file is left whole, not new text up to the limit.
    fs::create_hard_link(recorded.dir.file("old.vcd"), recorded.dir.file("linked.vcd"));
    const RunResult in_place =
        shell(recorded.dir.path, "trap '' XFSZ; ulimit -f 64; exec " + INSPECT + " --vcd old.vcd prog.s0");
    EXPECT_EQ(in_place.status, 1);
    EXPECT_EQ(in_place.err, "ERROR: can't write output file old.vcd: File too large\n");
    const std::string left = read_file(recorded.dir.file("old.vcd"));
    EXPECT_TRUE(left == "old waveform\n") << left.size() << " bytes beginning " << left.substr(0, 16);
    EXPECT_TRUE(fs::equivalent(recorded.dir.file("old.vcd"), recorded.dir.file("linked.vcd")));
    fs::remove(recorded.dir.file("linked.vcd"));

    // A recording that fails its check exports nothing.
    write_file(recorded.dir.file("bad.s0"), "S1\r\n");
    EXPECT_EQ(inspect(recorded.dir.path, {"--vcd", "old.vcd", "--svf", "new.svf", "bad.s0"}).status, 1);
    EXPECT_EQ(read_file(recorded.dir.file("old.vcd")), "old waveform\n");
    EXPECT_FALSE(file_exists(recorded.dir.file("new.svf")));
}

// Whether the recording was to replace the file or to be written into it
// (a file with a second hard link), part of it never passes for all of it.
TEST(InspectHostile, QuorinOnAFullDiskLeavesAnEmptyRecording)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "replaced");
        TempDir dir;
        write_file(dir.file("prog.stk"), TWO_WORDS);
        write_file(dir.file("prog.s0"), "old");
        if (linked) fs::create_hard_link(dir.file("prog.s0"), dir.file("other.s0"));
        const RunResult run =
            shell(dir.path, "trap '' XFSZ; ulimit -f 64; exec " + std::string(QUORIN_BINARY) + " prog 20000");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: can't write output file prog.s0\n");
        EXPECT_EQ(read_file(dir.file("prog.s0")), "");
        if (linked) EXPECT_TRUE(fs::equivalent(dir.file("prog.s0"), dir.file("other.s0")));
    }
}

} // namespace
