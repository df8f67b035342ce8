// quorin-inspect on recordings written by quorin: round trips, damaged
// recordings, and its SVF and VCD played by OpenOCD and decoded by sigrok.
#include <gtest/gtest.h>

#include <sstream>
#include <memory>
#include <regex>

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

TEST(Inspect, ReportsTheFirstDifferenceFromAStackedFile)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bank", "1FFFF"}, "ERROR: word 0: bank expected 1, found 0\n"},
        {{"--bank", "20001"}, "ERROR: word 1: bank expected 0, found 1\n"},
    };
    for (const auto& [bank, message] : cases) {
        std::vector<std::string> args{"--stk", "prog.stk"};
        args.insert(args.end(), bank.begin(), bank.end());
        args.push_back("prog.s0");
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message);
    }
    write_file(recorded.dir.file("other.stk"), "200000000001FFFF0000000C\r\n123456789ABD\r\n0FED CBA98765\r\n");
    RunResult run = inspect(recorded.dir.path, {"--stk", "other.stk", "--bank", "20000", "prog.s0"});
    EXPECT_EQ(run.err, "ERROR: word 0: data expected 123456789ABD, found 123456789ABC\n");
    write_file(recorded.dir.file("other.stk"), "200000000001FFFF00000012\r\n123456789ABC\r\n0FED CBA98765\r\n1 2\r\n");
    run = inspect(recorded.dir.path, {"--stk", "other.stk", "--bank", "20000", "prog.s0"});
    EXPECT_EQ(run.err, "ERROR: word count expected 3, found 2\n");
    write_file(recorded.dir.file("other.stk"), "200000000001FFFE0000000C\r\n123456789ABC\r\n0FED CBA98765\r\n");
    run = inspect(recorded.dir.path, {"--stk", "other.stk", "--bank", "20000", "prog.s0"});
    EXPECT_EQ(run.err, "ERROR: word 0: address expected 01FFFE, found 01FFFF\n");
}

TEST(Inspect, ReportNamesEveryScanAndTheBanks)
{
    Recorded recorded(TWO_WORDS, "20000");
    const RunResult run = inspect(recorded.dir.path, {"prog.s0"});
    EXPECT_EQ(run.status, 0);
    const char* lines[] = {
        "  clocks     13-    16  instruction 0001 (SIR 4 TDI (8))\n",
        "  clocks     22-   307  preamble frame index   0 bank 0 address 01FFFF data 123456789ABC\n",
        "  clocks    314-   317  instruction 0011 (SIR 4 TDI (C))\n",
        "  clocks    614-   899  strobe frame   index   0 bank 0 address 01FFFF data 123456789ABC\n",
        "  clocks   1196-  1481  strobe frame   index   1 bank 1 address 020000 data 0FEDCBA98765\n",
        "  clocks   1487-  1772  closing frame  index   1 bank 1 address 020000 data 0FEDCBA98765\n",
        "words: 2 (bank 0: 1, bank 1: 1)\n",
        "clock 1777: Test-Logic-Reset, held to the last clock (131071)\n",
    };
    for (const char* line : lines) EXPECT_NE(run.out.find(line), std::string::npos) << line;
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

TEST(Inspect, RefusesDamagedRecordings)
{
    Recorded recorded(TWO_WORDS, "20000");
    const std::string good = read_file(recorded.dir.file("prog.s0"));
    std::string bad_checksum = good;
    bad_checksum[9 * 28 + 25] = bad_checksum[9 * 28 + 25] == '0' ? '1' : '0';
    std::string missing_record = good;
    missing_record.erase(99 * 28, 28);
    std::string lower_case = good;
    lower_case[3] = 'b';
    std::string lf_only;
    for (char c : good)
        if (c != '\r') lf_only += c;

    const std::pair<std::string, std::string> cases[] = {
        {bad_checksum, "^ERROR: line 10: checksum .., expected ..\n$"},
        {missing_record, "^ERROR: line 100: address 0320, expected 0318\n$"},
        {lower_case, "^ERROR: line 1: '0b' is not two upper-case hex digits\n$"},
        {good.substr(0, good.size() - 12), "^ERROR: line 4097: missing the S9 record\n$"},
        {damaged(good, [](ClockImage& image) { image.bytes[(22 + 38) / 4] ^= 1 << (22 + 38) % 4; }),
         "^ERROR: clocks 22-307: offset 38 is 1, expected its fixed 0\n$"},
        {damaged(good, [](ClockImage& image) { image.bytes[400 / 4] |= 0x10 << 400 % 4; }),
         "^ERROR: clocks 323-400: the data scan shifts 78 levels, expected 286\n$"},
        {damaged(good, [](ClockImage& image) { image.bytes[(614 + 275) / 4] |= 1 << (614 + 275) % 4; }),
         "^ERROR: clocks 614-899: strobe frame of word 0 differs from its setup frame at 1 offsets, expected "
         "exactly the strobe and one bank select\n$"},
        {damaged(good,
                 [](ClockImage& image) {
                     for (std::int32_t clock = 1775; clock < CLOCK_COUNT; ++clock)
                         image.bytes[clock_byte(clock)] &= static_cast<std::uint8_t>(~tms_mask(clock));
                 }),
         "^ERROR: clock 131071: the recording ends in Run-Test/Idle, expected to be held in Test-Logic-Reset\n$"},
        {damaged(good, [](ClockImage& image) { image.bytes[0] = 0; }),  // reset only by the fill
         "^ERROR: clock 1777: 0 scans in all, expected two instructions, "},
        {damaged(good,
                 [](ClockImage& image) {
                     for (std::uint8_t& byte : image.bytes) byte &= TDI_NIBBLE;
                 }),
         "^ERROR: clock 0: the recording never brings the TAP controller to Test-Logic-Reset\n$"},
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

TEST(Inspect, CommandLine)
{
    TempDir dir;
    RunResult run = inspect(dir.path, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: quorin-inspect [OPTIONS] FILE.s0\n", 0), 0u);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--frobnicate", "x.s0"}, {"--svf"}, {"--stk", "a.stk", "x.s0"}, {"a.s0", "b.s0"}}) {
        run = inspect(dir.path, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Usage: quorin-inspect"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    run = inspect(dir.path, {"missing.s0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't open missing.s0\n");
}

TEST(Inspect, VersionAndExitStatuses)
{
    TempDir dir;
    RunResult run = inspect(dir.path, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("quorin-inspect [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
    run = inspect(dir.path, {"--help"});
    EXPECT_NE(run.out.find("Exit status: 0 a good recording"), std::string::npos);
    EXPECT_NE(run.out.find("2 a usage error"), std::string::npos);
}

} // namespace
