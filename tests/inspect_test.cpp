// quorin-inspect run on recordings written by quorin: round trips, a
// stacked file and its bank, damaged recordings, and what the program prints
// for its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "srecord_writer.h"
#include "walk_support.h"
#include "inspect_support.h"
#include "test_support.h"

namespace {


TEST(Inspect, WordsOfTheBundledExample)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const RunResult run = inspect(recorded.dir.path, {"--words", "prog.s0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "0 0 001FFE 123456789ABC\n"
              "1 0 001FFF 0FEDCBA98765\n"
              "2 1 002000 000000000001\n"
              "3 1 003000 FFFFFFFFFFFF\n"
              "4 1 003001 A5A55A5A0F0F\n");
}

TEST(Inspect, RoundTripsAgainstTheirStackedFiles)
{
    std::string wrapped = "2000000000FFFFFE00000012\n000100000001\n000200000002\n000300000003\n";  // 24-bit address wraps
    const std::pair<std::string, std::string> fixtures[] = {
        {TWO_WORDS, "20000"},
        {read_file(EXAMPLES_DIR "/blink.stk"), "2000"},
        {read_file(EXAMPLES_DIR "/full224.stk"), "1080"},
        {wrapped, "0"},
    };
    for (const auto& [stk, bank] : fixtures) {
        SCOPED_TRACE(stk.substr(0, 24));
        Recorded recorded(stk, bank);
        const RunResult run = inspect(recorded.dir.path, {"--stk", "prog.stk", "--bank", bank, "prog.s0"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("a well-formed recording"), std::string::npos);
    }
    Recorded recorded(wrapped, "0");
    EXPECT_EQ(inspect(recorded.dir.path, {"--words", "prog.s0"}).out,
              "0 1 FFFFFE 000100000001\n1 1 FFFFFF 000200000002\n2 1 000000 000300000003\n");
}

// The comparison itself is Report.FirstDifferenceFromTheStackedWords; here
// --stk and --bank reach it, BANK_ADDR read as quorin reads it.
TEST(Inspect, ComparesWithTheStackedFileAtTheBankGiven)
{
    Recorded recorded(TWO_WORDS, "20000");
    const struct {
        const char* bank;
        int status;
        const char* err;
    } cases[] = {
        {"20000", 0, ""},
        {"0x20000", 0, ""},
        {"1FFFF", 1, "ERROR: prog.s0: word 0: bank expected 1, found 0\n"},
        {"2000h", 0,
         "quorin-inspect: note: --bank 2000h is read as 0x20000, as quorin reads BANK_ADDR; plain hex is 2000 or "
         "0x2000\n"},
        {"1FFFFh", 1,
         "quorin-inspect: note: --bank 1FFFFh is read as 0x1FFFF0, as quorin reads BANK_ADDR; plain hex is 2000 or "
         "0x2000\nERROR: prog.s0: word 1: bank expected 0, found 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        const RunResult run = inspect(recorded.dir.path, {"--stk", "prog.stk", "--bank", c.bank, "--words", "prog.s0"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}

// The image of a recording, damaged by `damage`, written back as records.
std::string damaged(const std::string& text, void (*damage)(ClockImage&))
{
    auto image = std::make_unique<ClockImage>();
    std::string why;
    EXPECT_TRUE(read_records(text, *image, why)) << why;
    damage(*image);
    auto records = std::make_unique<SRecordText>();
    write_srecord_image(*image, *records);
    return std::string(records->chars.begin(), records->chars.end());
}

// Every verdict is RecordingCheck's, in process; these two show that a fault
// in the records and one in the clocks reach the program's status and
// standard error, with nothing on standard output.
TEST(Inspect, RefusesDamagedRecordings)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string good = read_file(recorded.dir.file("prog.s0"));
    std::string bad_checksum = good;
    bad_checksum[9 * 28 + 25] = bad_checksum[9 * 28 + 25] == '0' ? '1' : '0';
    std::string lf_only;
    for (char c : good)
        if (c != '\r') lf_only += c;

    const std::pair<std::string, std::string> cases[] = {
        {bad_checksum, "^ERROR: bad.s0:10: checksum .., expected ..\n$"},
        {damaged(good, [](ClockImage& image) { image.bytes[(22 + 38) / 4] ^= 1 << (22 + 38) % 4; }),
         "^ERROR: bad.s0: clocks 22-307: offset 38 is 1, expected its fixed 0\n$"},
    };
    for (const auto& [text, pattern] : cases) {
        SCOPED_TRACE(pattern);
        write_file(recorded.dir.file("bad.s0"), text);
        const RunResult run = inspect(recorded.dir.path, {"bad.s0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(std::regex_search(run.err, std::regex(pattern))) << run.err;
        EXPECT_EQ(run.out, "");
    }
    write_file(recorded.dir.file("lf.s0"), lf_only);
    EXPECT_EQ(inspect(recorded.dir.path, {"lf.s0"}).status, 0);
}

// The parse itself is CommandLine.*; here what the program prints for it.
TEST(Inspect, HelpVersionAndUsageErrors)
{
    TempDir dir;
    RunResult run = inspect(dir.path, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: quorin-inspect [OPTIONS] FILE.s0\n", 0), 0u);
    for (const char* option : {"--words", "--json", "--stk FILE.stk", "--bank ADDR", "--svf OUT.svf", "--xsvf OUT.xsvf",
                               "--vcd OUT.vcd", "--chain LIST", "--no-check", "--tck HZ", "--check-stk FILE.stk", "--version", "--help",
                               "Exit status: 0 a good recording", "2 a usage error"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;

    run = inspect(dir.path, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("quorin-inspect [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;

    // One line and a hint, never the whole usage text.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no recording named"},
        {{"--frobnicate", "x.s0"}, "unknown option --frobnicate"},
        {{"--svf"}, "--svf needs a value"},
        {{"a.s0", "b.s0"}, "more than one recording: b.s0"},
    };
    for (const auto& [args, line] : cases) {
        SCOPED_TRACE(line);
        run = inspect(dir.path, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quorin-inspect: " + line + "\nTry 'quorin-inspect --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    run = inspect(dir.path, {"missing.s0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't open missing.s0: No such file or directory\n");

    // The usage text fits a terminal of 80 columns, its cursor included.
    run = inspect(dir.path, {"-h"});
    std::istringstream lines(run.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_GT(count, 30);
}

// One line for a file given for the other job, naming the command meant for
// it, and never for a file that is good for the job it was given for.
TEST(Inspect, AFileOfTheOtherKindIsNamedForWhatItIs)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string& dir = recorded.dir.path;
    write_file(recorded.dir.file("bom.stk"), "\xEF\xBB\xBF" + read_file(EXAMPLES_DIR "/blink.stk"));
    write_file(recorded.dir.file("lf.s0"), [&] {
        std::string lf;
        for (char c : read_file(recorded.dir.file("prog.s0")))
            if (c != '\r') lf += c;
        return lf;
    }());
    // quorin records its word, whatever its first line looks like.
    write_file(recorded.dir.file("noted.stk"), "S00600004844521B\n200000000000200000000006\n123456789ABC\n");
    const std::string recording = "ERROR: prog.s0: this is a recording (S-records), not a stacked file; check it "
                                  "with quorin-inspect prog.s0\n";
    const std::string stacked = "this is a stacked file, not a recording; check it with quorin-inspect --check-stk ";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--check-stk", "prog.s0"}, 1, "", recording},
        {{"--check-stk", "prog.s0", "--bank", "2000"}, 1, "", recording},
        {{"--check-stk", "lf.s0"}, 1, "",
         "ERROR: lf.s0: this is a recording (S-records), not a stacked file; check it with quorin-inspect lf.s0\n"},
        {{"--stk", "prog.s0", "--bank", "2000", "prog.s0"}, 1, "", recording},
        {{"prog.stk"}, 1, "", "ERROR: prog.stk: " + stacked + "prog.stk\n"},
        {{"--words", "bom.stk"}, 1, "", "ERROR: bom.stk: " + stacked + "bom.stk\n"},
        {{"--stk", "prog.stk", "--bank", "2000", "prog.stk"}, 1, "", "ERROR: prog.stk: " + stacked + "prog.stk\n"},
        {{"--check-stk", "noted.stk"}, 1,
         "noted.stk:1: read as the header of a block without words: \"S00600004844521B\"\n", ""},
        {{"--check-stk", "prog.stk"}, 0, "prog.stk: 5 words, each read as its text says\n", ""},
        {{"--words", "lf.s0"}, 0, "0 0 001FFE 123456789ABC\n1 0 001FFF 0FEDCBA98765\n2 1 002000 000000000001\n"
                                  "3 1 003000 FFFFFFFFFFFF\n4 1 003001 A5A55A5A0F0F\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[0]);
        const RunResult run = inspect(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// What the README says to do when quorin refuses a stacked file: the check
// of ROOT_NAME.stk names the line and the cause, for a file saved with a
// byte-order mark and for a ROOT_NAME given with its suffix.
TEST(Inspect, WhereQuorinRefusesAFileTheCheckNamesTheCause)
{
    TempDir dir;
    write_file(dir.file("bom.stk"), "\xEF\xBB\xBF" + read_file(EXAMPLES_DIR "/blink.stk"));
    write_file(dir.file("blink.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    RunResult quorin = run_quorin_binary(dir.path, {"bom", "2000"});
    EXPECT_EQ(quorin.status, 1);
    EXPECT_EQ(quorin.err, "ERROR: Premature EOF in input file\n");
    RunResult check = inspect(dir.path, {"--check-stk", "bom.stk", "--bank", "2000"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.rfind("bom.stk:1: a UTF-8 byte-order mark: quorin reads its three bytes as header text; "
                              "save the file without it\n", 0), 0u) << check.out;
    EXPECT_NE(check.out.find("quorin stops here: ERROR: Premature EOF in input file\n"), std::string::npos);

    quorin = run_quorin_binary(dir.path, {"blink.stk", "2000"});
    EXPECT_EQ(quorin.status, 1);
    EXPECT_EQ(quorin.err, "ERROR: Can't open input file blink.stk.stk\n");
    const std::string hint = " (quorin adds .stk to ROOT_NAME: for blink.stk give it blink)\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check-stk", "blink.stk.stk", "--bank", "2000"},
                                                 std::vector<std::string>{"--check-stk", "blink.stk.stk"}}) {
        check = inspect(dir.path, args);
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.err, "ERROR: can't open blink.stk.stk: No such file or directory" + hint);
        EXPECT_EQ(check.out, "");
    }
    // Only where that is the cause: the name without the suffix is a file.
    for (const char* name : {"other.stk.stk", "blink.stk.STK.stk", "blink.stk.s0"}) {
        SCOPED_TRACE(name);
        check = inspect(dir.path, {"--check-stk", name});
        EXPECT_EQ(check.err, "ERROR: can't open " + std::string(name) + ": No such file or directory\n");
    }
    write_file(dir.file("blink.stk.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    check = inspect(dir.path, {"--check-stk", "blink.stk.stk"});
    EXPECT_EQ(check.status, 0) << check.err;
}

// A --bank that quorin reads otherwise than it is written is a finding of
// --check-stk like any other: on standard output, first, status 1.
TEST(Inspect, ABankThatIsNotPlainHexIsAFindingOfTheCheck)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    write_file(recorded.dir.file("noted.stk"), "200000000000200000000006\n1234 56789ABC x\n");
    const std::string bank =
        ": --bank 2000h is read as 0x20000, as quorin reads BANK_ADDR; plain hex is 2000 or 0x2000\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--check-stk", "prog.stk", "--bank", "2000h"}, 1, "prog.stk" + bank},
        {{"--check-stk", "noted.stk", "--bank=2000h"}, 1,
         "noted.stk" + bank + "noted.stk:2: text after the second token is ignored: \"x\"\n"},
        {{"--check-stk", "prog.stk", "--bank", "0x2000"}, 0,
         "prog.stk: 5 words (bank 0: 2, bank 1: 3), each read as its text says\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult run = inspect(recorded.dir.path, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

#ifndef _WIN32
// A file name's control bytes reach no terminal: escaped in the report's
// first line, in every line of the check, in the notes of --stk and in
// every message.
TEST(Inspect, NamesAreEscapedWhereverTheyArePrinted)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string raw = "bad\x1B[31mred\nline\x07";
    const std::string shown = "bad\\x1B[31mred\\x0Aline\\x07";
    std::filesystem::copy_file(recorded.dir.file("prog.s0"), recorded.dir.file(raw + ".s0"));
    write_file(recorded.dir.file(raw + ".stk"), read_file(EXAMPLES_DIR "/blink.stk") + "; end\n");
    const std::string note = shown + ".stk:8: text after the last block, never read as words: \"; end\"\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;  // its first line
        std::string err;
    } cases[] = {
        {{raw + ".s0"}, 0, shown + ".s0: a well-formed recording, exactly what quorin writes for its words\n", ""},
        {{"--check-stk", raw + ".stk"}, 1, note, ""},
        {{"--stk", raw + ".stk", "--bank", "2000", "--words", raw + ".s0"}, 0, "0 0 001FFE 123456789ABC\n", note},
        {{"--stk", raw + ".stk", "--bank", "1000", "--words", raw + ".s0"}, 1, "",
         note + "ERROR: " + shown + ".s0: word 0: bank expected 1, found 0\n"},
        {{"--check-stk", raw + ".s0"}, 1, "",
         "ERROR: " + shown + ".s0: this is a recording (S-records), not a stacked file; check it with quorin-inspect " +
             shown + ".s0\n"},
        {{raw + ".stk"}, 1, "",
         "ERROR: " + shown + ".stk: this is a stacked file, not a recording; check it with quorin-inspect --check-stk " +
             shown + ".stk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const RunResult run = inspect(recorded.dir.path, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.out);
        EXPECT_EQ(run.err, c.err);
    }
}
#endif

#ifndef _WIN32
// An export onto a loop of links, of itself or of two, is refused with the
// system's words for it, and nothing else is written.
TEST(Inspect, AnExportOntoALoopOfLinksIsRefused)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::filesystem::path dir = recorded.dir.path;
    std::filesystem::create_symlink("self.svf", dir / "self.svf");
    std::filesystem::create_symlink("b.xsvf", dir / "a.xsvf");
    std::filesystem::create_symlink("a.xsvf", dir / "b.xsvf");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--svf", "self.svf", "prog.s0"}, "ERROR: can't write output file self.svf: Too many levels of symbolic links\n"},
        {{"--vcd", "new.vcd", "--xsvf", "a.xsvf", "prog.s0"},
         "ERROR: can't write output file a.xsvf: Too many levels of symbolic links\n"},
    };
    for (const auto& [args, err] : cases) {
        SCOPED_TRACE(args[1]);
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, err);
        EXPECT_FALSE(std::filesystem::exists(dir / "new.vcd"));
    }
}
#endif

} // namespace
