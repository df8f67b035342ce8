// quorin-inspect on hostile inputs and outputs: devices and huge files as
// inputs, exports aimed at an input, a full disk, standard output that
// cannot be written. POSIX hosts only: the tests use the shell, hard links
// and file size limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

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

TEST(InspectHostile, InputsAreBounded)
{
    Recorded recorded(TWO_WORDS, "20000");
    std::filesystem::create_directory(recorded.dir.file("folder.s0"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/dev/zero"}, "ERROR: /dev/zero: more than 655360 bytes, larger than any recording\n"},
        {{"--stk", "/dev/zero", "--bank", "2000", "prog.s0"},
         "ERROR: /dev/zero: more than 1048576 bytes, larger than any stacked file\n"},
        {{"folder.s0"}, "ERROR: can't read folder.s0\n"},
        {{"missing.s0"}, "ERROR: can't open missing.s0\n"},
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
    EXPECT_EQ(run.err, "ERROR: line 1: \"" + std::string(40, 'S') + "...\" has no line feed; lines end with CR LF or LF\n");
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

TEST(InspectHostile, OutputThatCannotBeWrittenIsAFailure)
{
    Recorded recorded(TWO_WORDS, "20000");
    for (const char* args : {"--words prog.s0", "prog.s0"}) {
        SCOPED_TRACE(args);
        const RunResult run = shell(recorded.dir.path, INSPECT + " " + args + " > /dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: can't write standard output\n");
    }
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
    EXPECT_EQ(run.err, "ERROR: can't write output file old.vcd\n");
    EXPECT_EQ(read_file(recorded.dir.file("old.vcd")), "old waveform\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recorded.dir.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "prog.stk, prog.s0 and old.vcd only";

    // A recording that fails its check exports nothing.
    write_file(recorded.dir.file("bad.s0"), "S1\r\n");
    EXPECT_EQ(inspect(recorded.dir.path, {"--vcd", "old.vcd", "--svf", "new.svf", "bad.s0"}).status, 1);
    EXPECT_EQ(read_file(recorded.dir.file("old.vcd")), "old waveform\n");
    EXPECT_FALSE(file_exists(recorded.dir.file("new.svf")));
}

TEST(InspectHostile, QuorinOnAFullDiskLeavesAnEmptyRecording)
{
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    write_file(dir.file("prog.s0"), "old");
    const RunResult run = shell(dir.path, "trap '' XFSZ; ulimit -f 64; exec " + std::string(QUORIN_BINARY) + " prog 20000");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't write output file prog.s0\n");
    EXPECT_EQ(read_file(dir.file("prog.s0")), "");
}

} // namespace
