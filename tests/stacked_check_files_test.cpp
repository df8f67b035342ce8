// quorin-inspect's check of stacked files that quorin records however long
// they are: read as quorin reads them, a buffer at a time.
#include <gtest/gtest.h>

#include <string>

#include "inspect_support.h"

namespace {

TEST(StackedCheckFiles, ALongStackedFileIsJudgedAsQuorinRecordsIt)
{
    TempDir dir;
    // Ten million blank lines before the one block: ten times the bound on a
    // stacked file read whole.
    const std::string blank(10000000, '\n');
    const std::string block = "200000000000200000000006\r\n123456789ABC\r\n";
    write_file(dir.file("prog.stk"), blank + block);
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "2000"}).status, 0);

    const RunResult clean = inspect(dir.path, {"--check-stk", "prog.stk", "--bank", "2000"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "prog.stk: 1 word (bank 0: 0, bank 1: 1), read as its text says\n");
    EXPECT_EQ(clean.err, "");
    const RunResult compared = inspect(dir.path, {"--stk", "prog.stk", "--bank", "2000", "--words", "prog.s0"});
    EXPECT_EQ(compared.status, 0);
    EXPECT_EQ(compared.out, "0 1 002000 123456789ABC\n");
    EXPECT_EQ(compared.err, "");

    // Whatever comes after them is read too, at its line.
    write_file(dir.file("noted.stk"), blank + block + "; end\r\n");
    const RunResult noted = inspect(dir.path, {"--check-stk", "noted.stk"});
    EXPECT_EQ(noted.status, 1);
    EXPECT_EQ(noted.out, "noted.stk:10000003: text after the last block, never read as words: \"; end\"\n");
    write_file(dir.file("cut.stk"), blank + "20000000000020000000000C\r\n123456789ABC\r\n");
    const RunResult cut = inspect(dir.path, {"--stk", "cut.stk", "--bank", "2000", "prog.s0"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "cut.stk:10000003: quorin stops here: ERROR: Premature EOF in input file\n"
                       "ERROR: cut.stk:10000003: Premature EOF in input file\n");
}

#ifndef _WIN32
// Only a regular file is read a buffer at a time; a FIFO is read whole, as
// its writer writes it, the writer here waiting for a reader first.
TEST(StackedCheckFiles, AFifoIsReadAsItsWriterWritesIt)
{
    TempDir dir;
    write_file(dir.file("prog.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    ASSERT_EQ(run_program(dir.path, {"mkfifo", "f"}).status, 0);
    const RunResult run = run_program(
        dir.path, {"sh", "-c", "cat prog.stk > f & sleep 0.2; exec timeout 10 \"$0\" --check-stk f", QUORIN_INSPECT_BINARY});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "f: 5 words, each read as its text says\n");
    EXPECT_EQ(run.err, "");
}
#endif

} // namespace
