// The real binary on small fixtures in a temporary directory.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "run.h"
#include "walk_support.h"
#include "test_support.h"

namespace {

// quorin's usage text letter for letter, "BANK_ADDDR" included: users'
// scripts and documents quote it as it has always been printed.
const std::string USAGE =
    "Usage:       quorin ROOT_NAME BANK_ADDDR\n"
    "Description: reads ROOT_NAME.stk, generates ROOT_NAME.s0\n"
    "Notes:       generate ROOT_NAME.stk with\n"
    "           \"marlik -a ARCH_NAME -f B |-ram| -pm ROOT_NAME\"\n"
    "             BANK_ADDR = start address of PM Bank 1, in hex\n";

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

void expect_failure(const RunResult& run, const std::string& message)
{
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
}

TEST(EndToEnd, WrongArgumentCountPrintsUsage)
{
    // An option is a single argument that is exactly one: anything else
    // alone, or beside another argument, is no option.
    const std::vector<std::vector<std::string>> calls{
        {}, {"prog"}, {"prog", "2000", "extra"}, {"--verbose"}, {"--HELP"}, {"-help"}, {"--help="},
        {"--version", "--help", "2000"}, {"-v"}};
    for (const auto& args : calls) {
        TempDir dir;
        expect_failure(run_quorin_binary(dir.path, args), USAGE);
        EXPECT_TRUE(entries(dir.path).empty());
    }
}

TEST(EndToEnd, HelpAndVersionGoToStandardOutput)
{
    const std::pair<std::string, std::string> cases[] = {
        {"--help", USAGE},
        {"-h", USAGE},
        {"--version", "quorin " QUORIN_VERSION_TEXT "\n"},
    };
    for (const auto& [option, out] : cases) {
        SCOPED_TRACE(option);
        TempDir dir;
        const RunResult run = run_quorin_binary(dir.path, {option});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(entries(dir.path).empty());
    }
#ifndef _WIN32
    TempDir full;
    const RunResult refused = run_program(full.path, {"sh", "-c", "exec \"$0\" --help > /dev/full", QUORIN_BINARY});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "ERROR: can't write standard output: No space left on device\n");
#endif
    // Two arguments are a run, whatever the first: ROOT_NAME "--help".
    TempDir dir;
    expect_failure(run_quorin_binary(dir.path, {"--help", "2000"}), "ERROR: Can't open input file --help.stk\n");
    write_file(dir.file("-h.stk"), TWO_WORDS);
    EXPECT_EQ(run_quorin_binary(dir.path, {"-h", "20000"}).status, 0);
    EXPECT_EQ(read_file(dir.file("-h.s0")).size(), 114700u);
}

// A name's control bytes are escaped as \xNN in every message, so that none
// reaches the terminal; an ordinary name, UTF-8 included, reads as given.
TEST(EndToEnd, MessagesEscapeTheControlBytesOfNames)
{
    const std::pair<std::string, std::string> cases[] = {
        {"bad\x1B[31mred\nline\x07", "bad\\x1B[31mred\\x0Aline\\x07"},
        {"tab\there", "tab\\x09here"},
        {"del\x7F", "del\\x7F"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},      // UTF-8 text as it is
        {"c1 \xC2\x9B""2J", "c1 \\xC2\\x9B2J"},                     // U+009B, a control in UTF-8
        {"raw \x9B""2J", "raw \\x9B2J"},                             // 0x9B alone, a control to 8-bit terminals
        {"latin \xE9", "latin \xE9"},                                // not UTF-8, and no control
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [root, shown] : cases) {
        SCOPED_TRACE(shown);
        TempDir dir;
        expect_failure(run_quorin_binary(dir.path, {root, "2000"}), "ERROR: Can't open input file " + shown + ".stk\n");
#ifndef _WIN32
        std::filesystem::create_directory(dir.file(root + ".stk"));
        expect_failure(run_quorin_binary(dir.path, {root, "2000"}), "ERROR: can't read input file " + shown + ".stk\n");
        std::filesystem::remove(dir.file(root + ".stk"));
        std::filesystem::remove(dir.file(root + ".s0"));  // emptied by the run before it failed
        write_file(dir.file(root + ".stk"), TWO_WORDS);
        std::filesystem::create_directory(dir.file(root + ".s0"));
        expect_failure(run_quorin_binary(dir.path, {root, "2000"}), "ERROR: Can't open output file " + shown + ".s0\n");
        std::filesystem::remove(dir.file(root + ".s0"));
        ASSERT_EQ(symlink((root + ".stk").c_str(), dir.file(root + ".s0").c_str()), 0);
        expect_failure(run_quorin_binary(dir.path, {root, "2000"}),
                       "ERROR: output file " + shown + ".s0 is the input file " + shown + ".stk\n");
        std::filesystem::remove(dir.file(root + ".s0"));
        ASSERT_EQ(symlink("/dev/full", dir.file(root + ".s0").c_str()), 0);
        expect_failure(run_quorin_binary(dir.path, {root, "2000"}),
                       "ERROR: can't write output file " + shown + ".s0\n");
#endif
    }
}

TEST(EndToEnd, WritesTheRecordingOfTheWords)
{
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    write_file(dir.file("prog.s0"), std::string(200000, 'x'));  // longer than any recording: emptied first
    const RunResult run = run_quorin_binary(dir.path, {"prog", "0x20000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    auto image = std::make_unique<ClockImage>();
    std::string why;
    ASSERT_TRUE(read_records(read_file(dir.file("prog.s0")), *image, why)) << why;
    const TestWalk walk = walk_of(*image);
    ASSERT_EQ(walk.scans.size(), 8u);
    const WordEntry first{0, 0x1FFFF, 0x1234, 0x56789ABC};
    const WordEntry second{1, 0x20000, 0x0FED, 0xCBA98765};  // at BANK_ADDR: bank 1
    EXPECT_EQ(walk.scans[3].levels, expected_frame(first, 0, false));
    EXPECT_EQ(walk.scans[4].levels, expected_frame(first, 0, true));
    EXPECT_EQ(walk.scans[5].levels, expected_frame(second, 1, false));
    EXPECT_EQ(walk.scans[6].levels, expected_frame(second, 1, true));
    EXPECT_EQ(walk.scans[7].levels, expected_frame(second, 1, false));
}

TEST(EndToEnd, BankAddressIsReadFromItsFirst33Characters)
{
    // Word 1 lies at 0x20000: bank 1 only when BANK_ADDR reads as 0x20000.
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "20000"}).status, 0);
    const std::string expected = read_file(dir.file("prog.s0"));
    const std::string long_form = std::string(28, '0') + "20000" + "FFFFFFF";
    for (const std::string& bank : {std::string("0x20000"), std::string("x20000"), long_form}) {
        ASSERT_EQ(run_quorin_binary(dir.path, {"prog", bank}).status, 0);
        EXPECT_EQ(read_file(dir.file("prog.s0")), expected) << bank;
    }
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "20001"}).status, 0);
    EXPECT_NE(read_file(dir.file("prog.s0")), expected);
}

TEST(EndToEnd, BundledExample)
{
    TempDir dir;
    write_file(dir.file("blink.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    ASSERT_EQ(run_quorin_binary(dir.path, {"blink", "2000"}).status, 0);
    auto image = std::make_unique<ClockImage>();
    std::string why;
    ASSERT_TRUE(read_records(read_file(dir.file("blink.s0")), *image, why)) << why;
    expect_opening_bytes(*image);

    // Five words: 0x1FFE and 0x1FFF in bank 0, 0x2000, 0x3000, 0x3001 in bank 1.
    const TestWalk walk = walk_of(*image);
    ASSERT_EQ(walk.scans.size(), 2u + 1 + 2 * 5 + 1);
    const WordEntry words[] = {{0, 0x1FFE, 0x1234, 0x56789ABC}, {0, 0x1FFF, 0x0FED, 0xCBA98765},
                               {1, 0x2000, 0x0000, 0x00000001}, {1, 0x3000, 0xFFFF, 0xFFFFFFFF},
                               {1, 0x3001, 0xA5A5, 0x5A5A0F0F}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(walk.scans[3 + 2 * static_cast<std::size_t>(i)].levels, expected_frame(words[i], i, false)) << i;
        EXPECT_EQ(walk.scans[4 + 2 * static_cast<std::size_t>(i)].levels, expected_frame(words[i], i, true)) << i;
    }
    for (std::size_t k = (320 + 582 * 5 + 291) / 4 + 1; k < image->bytes.size(); ++k) ASSERT_EQ(image->bytes[k], 0xF0);
}

TEST(EndToEnd, MissingInputLeavesAnOldOutputAlone)
{
    TempDir dir;
    write_file(dir.file("prog.s0"), "old contents");
    expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}), "ERROR: Can't open input file prog.stk\n");
    EXPECT_EQ(read_file(dir.file("prog.s0")), "old contents");
}

TEST(EndToEnd, OutputThatCannotBeCreated)
{
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    std::filesystem::create_directory(dir.file("prog.s0"));
    expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}), "ERROR: Can't open output file prog.s0\n");
}

// ROOT_NAME.s0 and ROOT_NAME.stk as one file, by a link either way: the run
// stops before the output is emptied, and both names keep their bytes.
TEST(EndToEnd, OutputThatIsTheInputIsRefusedAndLeftAlone)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const TempDir&, std::error_code&)> link;
    };
    const Case cases[] = {
        {"output a hard link to the input",
         [](const TempDir& d, std::error_code& e) { fs::create_hard_link(d.file("prog.stk"), d.file("prog.s0"), e); }},
        {"output a symbolic link to the input",
         [](const TempDir& d, std::error_code& e) { fs::create_symlink("prog.stk", d.file("prog.s0"), e); }},
        {"output a link to the input through a folder",
         [](const TempDir& d, std::error_code& e) {
             fs::create_directory(d.file("sub"), e);
             if (!e) fs::create_symlink("../prog.stk", d.file("sub/link.stk"), e);
             if (!e) fs::create_symlink("sub/link.stk", d.file("prog.s0"), e);
         }},
        {"input a symbolic link to the output",
         [](const TempDir& d, std::error_code& e) {
             fs::rename(d.file("prog.stk"), d.file("prog.s0"), e);
             if (!e) fs::create_symlink("prog.s0", d.file("prog.stk"), e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("prog.stk"), TWO_WORDS);
        std::error_code error;
        c.link(dir, error);
#ifdef _WIN32
        // Symbolic links need a privilege that a Windows user may lack.
        if (error) continue;
#endif
        ASSERT_FALSE(error) << error.message();
        expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}),
                       "ERROR: output file prog.s0 is the input file prog.stk\n");
        EXPECT_EQ(read_file(dir.file("prog.stk")), TWO_WORDS);
        EXPECT_EQ(read_file(dir.file("prog.s0")), TWO_WORDS);
    }
    // A link to any other file is written through, as before.
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    write_file(dir.file("other.stk"), TWO_WORDS);
    std::error_code error;
    fs::create_hard_link(dir.file("other.stk"), dir.file("prog.s0"), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "2000"}).status, 0);
    EXPECT_EQ(read_file(dir.file("other.stk")).size(), 114700u);
    EXPECT_EQ(read_file(dir.file("prog.stk")), TWO_WORDS);
}

TEST(EndToEnd, FailedWriteIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << "no device that is always full";
#else
    TempDir dir;
    write_file(dir.file("prog.stk"), TWO_WORDS);
    ASSERT_EQ(symlink("/dev/full", dir.file("prog.s0").c_str()), 0);
    expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}), "ERROR: can't write output file prog.s0\n");
#endif
}

TEST(EndToEnd, LongRootNameWithDirectoryIsUsedWhole)
{
    TempDir dir;
    const std::string root = "build/firmware/release/board-a/program-a";
    std::filesystem::create_directories(dir.file("build/firmware/release/board-a"));
    write_file(dir.file(root + ".stk"), TWO_WORDS);
    ASSERT_GE(root.size(), 40u);
    RunResult run = run_quorin_binary(dir.path, {root, "2000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.file(root + ".s0")).size(), 114700u);
    EXPECT_EQ(entries(dir.file("build/firmware/release/board-a")).size(), 2u);
    EXPECT_EQ(entries(dir.path), std::vector<std::string>{"build"});

    const std::string missing = "build/firmware/release/board-a/program-of-the-night";
    expect_failure(run_quorin_binary(dir.path, {missing, "2000"}),
                   "ERROR: Can't open input file " + missing + ".stk\n");
}

// Failures after the output was opened leave it empty.
TEST(EndToEnd, InputFaultsEmptyTheOutput)
{
    std::string too_many = "20000000000000000000060C\n";  // 257 words
    for (int i = 0; i < 257; ++i) too_many += "0000 1\n";
    std::string too_long = "200000000000000000000546\n";  // 225 words
    for (int i = 0; i < 225; ++i) too_long += "0000 1\n";
    const std::pair<std::string, std::string> cases[] = {
        {"2000000000000000000000C\r\n123456789ABC\r\n", "ERROR: Premature EOF in input file\n"},
        {"200000000000000000000006\r\n1234\r\n", "ERROR: data format in input file\n"},
        {too_many, "ERROR: more than 256 words in input file\n"},
        {"", "ERROR: no program words in input file\n"},
        {"\r\n\r\n2000000000000000000000005\r\n", "ERROR: no program words in input file\n"},
        {too_long, "ERROR: 225 words in input file, at most 224 fit the clock image\n"},
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(message);
        TempDir dir;
        write_file(dir.file("prog.stk"), input);
        write_file(dir.file("prog.s0"), "old contents");
        expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}), message);
        EXPECT_EQ(read_file(dir.file("prog.s0")), "");
    }
}

TEST(EndToEnd, MostWordsTheImageHolds)
{
    TempDir dir;
    const std::string input = read_file(EXAMPLES_DIR "/full224.stk");
    write_file(dir.file("prog.stk"), input);
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "1080"}).status, 0);
    auto image = std::make_unique<ClockImage>();
    std::string why;
    ASSERT_TRUE(read_records(read_file(dir.file("prog.s0")), *image, why)) << why;

    // Every word's two frames carry it, and the closing frame the last one.
    const WordTable table = read_words(input, 0x1080);
    ASSERT_EQ(count_words(table), 224);
    const TestWalk walk = walk_of(*image);
    ASSERT_EQ(walk.scans.size(), 3u + 2 * 224 + 1);
    for (int i = 0; i < 224; ++i) {
        const WordEntry& word = table[static_cast<std::size_t>(i)];
        EXPECT_EQ(walk.scans[3 + 2 * static_cast<std::size_t>(i)].levels, expected_frame(word, i, false)) << i;
        EXPECT_EQ(walk.scans[4 + 2 * static_cast<std::size_t>(i)].levels, expected_frame(word, i, true)) << i;
    }
    EXPECT_EQ(walk.scans.back().levels, expected_frame(table[223], 223, false));
    // The postamble ends on clock 130,978; the fill's 93 clocks follow.
    EXPECT_EQ(image->bytes[32744], 0xB1);
    for (std::size_t k = 32745; k < image->bytes.size(); ++k) ASSERT_EQ(image->bytes[k], 0xF0) << k;
    EXPECT_EQ(walk.held_from, 320 + 582 * 224 + 293);
}

TEST(EndToEnd, UnreadableInputIsReported)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("prog.stk"));
    expect_failure(run_quorin_binary(dir.path, {"prog", "2000"}), "ERROR: can't read input file prog.stk\n");
    EXPECT_EQ(read_file(dir.file("prog.s0")), "");
#ifdef __linux__
    // A regular file that opens and then fails to read.
    std::filesystem::create_symlink("/proc/self/mem", dir.file("mem.stk"));
    expect_failure(run_quorin_binary(dir.path, {"mem", "2000"}), "ERROR: can't read input file mem.stk\n");
    EXPECT_EQ(read_file(dir.file("mem.s0")), "");
#endif
}

} // namespace

namespace {

RunResult inspect(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{QUORIN_INSPECT_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(dir, argv);
}

// The report from its fourth line on: what follows the records' lines.
std::string after_line(const std::string& text, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
    return text.substr(at);
}

// A recording passed through the S-record tools engineers use is the same
// recording: the inspector reads it, says how its layout differs, and its
// words and exports are those of quorin's file; one byte changed, with its
// record's checksum made good again, is refused.
TEST(EndToEnd, RecordingsRewrittenByOtherToolsAreTheSameRecording)
{
    TempDir dir;
    write_file(dir.file("prog.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "2000"}).status, 0);
    const RunResult own = inspect(dir.path, {"prog.s0"});
    const RunResult own_words = inspect(dir.path, {"--words", "prog.s0"});
    ASSERT_EQ(inspect(dir.path, {"--svf", "own.svf", "prog.s0"}).status, 0);
    ASSERT_EQ(own.status, 0);

    struct Tool {
        std::vector<std::string> argv;
        const char* records;
        const char* layout;
    };
    const Tool tools[] = {
        {{"objcopy", "-I", "srec", "-O", "srec", "prog.s0", "other.s0"},
         "records: an S0 header, 2048 S1 records of 16 bytes and the S9 record; each byte of 0000-7FFF given once, "
         "checksums good\n",
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: a header, records of 16 bytes; the "
         "image is the same\n"},
        {{"objcopy", "-I", "srec", "-O", "srec", "--srec-len=32", "--srec-forceS3", "prog.s0", "other.s0"},
         "records: an S0 header, 1024 S3 records of 32 bytes and the S7 record; each byte of 0000-7FFF given once, "
         "checksums good\n",
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: a header, S3 records, records of 32 "
         "bytes, an S7 end record; the image is the same\n"},
        {{"srec_cat", "prog.s0", "-o", "other.s0"},
         "records: an S0 header, 1024 S1 records of 32 bytes, a count record and the S9 record; each byte of "
         "0000-7FFF given once, checksums good\n",
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: a header, records of 32 bytes, a "
         "record count; the image is the same\n"},
    };
    int tried = 0;
    for (const Tool& tool : tools) {
        if (!on_path(tool.argv[0])) continue;
        SCOPED_TRACE(tool.argv.back() + " by " + tool.argv[0] + " " + tool.argv[tool.argv.size() - 3]);
        ++tried;
        ASSERT_EQ(run_program(dir.path, tool.argv).status, 0);
        const RunResult report = inspect(dir.path, {"other.s0"});
        EXPECT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.out, std::string("other.s0: a well-formed recording, exactly the image quorin writes for its "
                                          "words\n") +
                                  tool.records + tool.layout + after_line(own.out, 2));
        EXPECT_EQ(inspect(dir.path, {"--words", "other.s0"}).out, own_words.out);
        EXPECT_EQ(inspect(dir.path, {"--stk", "prog.stk", "--bank", "2000", "other.s0"}).status, 0);
        ASSERT_EQ(inspect(dir.path, {"--svf", "other.svf", "other.s0"}).status, 0);
        // The same scans; only the comment naming the file differs.
        EXPECT_EQ(after_line(read_file(dir.file("other.svf")), 1), after_line(read_file(dir.file("own.svf")), 1));

        // Clock 400's TDI bit, in a data record of this layout, flipped with
        // its checksum mended: good records, a recording quorin never wrote.
        std::string text = read_file(dir.file("other.s0"));
        const std::size_t line_start = text.find("\nS", 64) + 1;  // the second data record
        const std::size_t line_end = text.find_first_of("\r\n", line_start);
        const int address_digits = text[line_start + 1] == '3' ? 8 : 4;
        std::string record = text.substr(line_start, line_end - line_start);
        const std::size_t first_data = 4 + static_cast<std::size_t>(address_digits);
        record[first_data + 1] = record[first_data + 1] == 'F' ? 'E' : 'F';
        unsigned sum = 0;
        for (std::size_t i = 2; i + 2 < record.size(); i += 2) sum += std::stoul(record.substr(i, 2), nullptr, 16);
        char checksum[3];
        std::snprintf(checksum, sizeof checksum, "%02X", ~sum & 0xFF);
        record.replace(record.size() - 2, 2, checksum);
        text.replace(line_start, line_end - line_start, record);
        write_file(dir.file("changed.s0"), text);
        const RunResult changed = inspect(dir.path, {"changed.s0"});
        EXPECT_EQ(changed.status, 1);
        EXPECT_EQ(changed.err.rfind("ERROR: changed.s0: clock", 0), 0u) << changed.err;
        EXPECT_EQ(changed.out, "");
    }
    if (tried == 0) GTEST_SKIP() << "neither objcopy nor srec_cat is installed";
}

} // namespace

namespace {

// --check-stk FILE.stk [--bank ADDR]: a line for each reading that differs
// from the text, on standard output, status 1; --stk says the same on
// standard error and keeps its own verdict.
TEST(EndToEnd, CheckOfAStackedFileNamesEachReadingAtItsLine)
{
    TempDir dir;
    write_file(dir.file("blink.stk"), read_file(EXAMPLES_DIR "/blink.stk"));
    const RunResult clean = inspect(dir.path, {"--check-stk", "blink.stk", "--bank", "2000"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "blink.stk: 5 words (bank 0: 2, bank 1: 3), each read as its text says\n");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(inspect(dir.path, {"--check-stk", "blink.stk"}).out, "blink.stk: 5 words, each read as its text says\n");
    write_file(dir.file("one.stk"), "200000000000200000000006\r\n1234 56789ABC\r\n");
    EXPECT_EQ(inspect(dir.path, {"--check-stk", "one.stk"}).out, "one.stk: 1 word, read as its text says\n");

    const std::string edited = "20000000000020000000000D\r\n"
                               "1234 56789ABC ; the first\r\n"
                               "0FED CBA98765\r\n";
    const std::string findings = "prog.stk:1: the byte count 0xD is not a multiple of 6: 2 data lines are read, the "
                                 "last byte dropped\n"
                                 "prog.stk:2: text after the second token is ignored: \"; the first\"\n";
    write_file(dir.file("prog.stk"), edited);
    const RunResult found = inspect(dir.path, {"--check-stk", "prog.stk", "--bank", "2000"});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.out, findings);
    EXPECT_EQ(found.err, "");

    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "2000"}).status, 0);
    const RunResult compared = inspect(dir.path, {"--stk", "prog.stk", "--bank", "2000", "--words", "prog.s0"});
    EXPECT_EQ(compared.status, 0);
    EXPECT_EQ(compared.out, "0 1 002000 123456789ABC\n1 1 002001 0FEDCBA98765\n");
    EXPECT_EQ(compared.err, findings);

    write_file(dir.file("cut.stk"), edited.substr(0, edited.size() - 15));
    const RunResult stopped = inspect(dir.path, {"--check-stk", "cut.stk"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.out, "cut.stk:1: the byte count 0xD is not a multiple of 6: 2 data lines are read, the last "
                           "byte dropped\n"
                           "cut.stk:2: text after the second token is ignored: \"; the first\"\n"
                           "cut.stk:3: quorin stops here: ERROR: Premature EOF in input file\n");
    const RunResult stopped_stk = inspect(dir.path, {"--stk", "cut.stk", "--bank", "2000", "prog.s0"});
    EXPECT_EQ(stopped_stk.status, 1);
    EXPECT_EQ(stopped_stk.err, stopped.out + "ERROR: cut.stk:3: Premature EOF in input file\n");

    // The check reads the stacked file alone.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check-stk", "prog.stk", "prog.s0"},
                                                 {"--check-stk", "prog.stk", "--words"},
                                                 {"--check-stk", "prog.stk", "--svf", "x.svf"},
                                                 {"--check-stk", "prog.stk", "--xsvf", "x.xsvf"},
                                                 {"--check-stk", "prog.stk", "--vcd", "x.vcd"}}) {
        const RunResult refused = inspect(dir.path, args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "quorin-inspect: --check-stk FILE.stk takes --bank ADDR and nothing else\n"
                               "Try 'quorin-inspect --help' for more information.\n");
        EXPECT_EQ(refused.out, "");
    }
}

} // namespace

namespace {

// The run is a function the tests may call more than once in a process:
// each run starts from an image of zeros, as a process's first does, and
// writes what the program writes for the same input.
TEST(EndToEnd, EveryRunInOneProcessStartsFromAClearImage)
{
    TempDir dir;
    write_file(dir.file("many.stk"), read_file(EXAMPLES_DIR "/full224.stk"));
    write_file(dir.file("two.stk"), TWO_WORDS);
    TempDir reference;
    write_file(reference.file("two.stk"), TWO_WORDS);
    ASSERT_EQ(run_quorin_binary(reference.path, {"two", "2000"}).status, 0);

    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    QuorinEnd ends[2];
    char program[] = "quorin", many[] = "many", two[] = "two", bank[] = "2000";
    char* first[] = {program, many, bank, nullptr};
    char* second[] = {program, two, bank, nullptr};
    run_quorin(3, first, ends[0]);
    run_quorin(3, second, ends[1]);
    std::filesystem::current_path(home);
    EXPECT_EQ(ends[0].status, 0);
    EXPECT_EQ(ends[1].status, 0);
    EXPECT_EQ(read_file(dir.file("two.s0")), read_file(reference.file("two.s0")));
}

} // namespace

namespace {

#ifndef _WIN32
// ROOT_NAME.s0 a link to a descriptor the shell opened (/dev/fd/3, which
// /proc makes for an open file): its text is no name to replace, so the
// recording is written into the open file where it is, the link kept.
TEST(EndToEnd, AnOutputLinkedToAnOpenDescriptorIsWrittenWhereItIs)
{
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
    TempDir reference;
    write_file(reference.file("two.stk"), TWO_WORDS);
    ASSERT_EQ(run_quorin_binary(reference.path, {"two", "2000"}).status, 0);
    TempDir dir;
    write_file(dir.file("two.stk"), TWO_WORDS);
    write_file(dir.file("open.txt"), std::string(200000, 'x'));
    std::filesystem::create_symlink("/dev/fd/3", dir.file("two.s0"));
    const RunResult run = run_program(dir.path, {"sh", "-c", "exec \"$0\" two 2000 3<>open.txt", QUORIN_BINARY});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir.file("open.txt")), read_file(reference.file("two.s0")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("two.s0")));
}
#endif

} // namespace
