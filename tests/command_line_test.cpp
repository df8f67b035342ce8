// quorin-inspect's command line read in process: both forms of a value, the
// end of the options, each usage error's line, command-line text quoted in a
// message, and the note on a BANK_ADDR that is not plain hex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "options.h"
#include "standard_stream.h"

namespace {

struct Parsed {
    CommandKind kind;
    CommandLine line;
    std::string why;
};

// The names in the result point into the arguments, which are kept until
// the next call.
Parsed parse(const std::vector<std::string>& args)
{
    static std::vector<std::string> kept;
    kept = args;
    kept.insert(kept.begin(), "quorin-inspect");
    std::vector<const char*> argv;
    for (const std::string& arg : kept) argv.push_back(arg.c_str());
    Parsed parsed{};
    Fault why{};
    parsed.kind = parse_command_line(static_cast<int>(argv.size()), argv.data(), parsed.line, why);
    if (parsed.kind == CommandKind::UsageError) parsed.why = why.text.text;
    return parsed;
}

std::string value_or_none(const char* value) { return value == nullptr ? "(none)" : value; }

TEST(CommandLine, AValueFollowsItsOptionOrAnEqualsSign)
{
    struct ValueCase {
        const char* option;
        const char* CommandLine::*field;
        const char* value;
        std::vector<std::string> needed;  // what the option needs beside it
    };
    const ValueCase cases[] = {
        {"--stk", &CommandLine::stk, "s=1.stk", {"--bank", "0"}},  // an `=` in a value stays in it
        {"--check-stk", &CommandLine::check_stk, "c.stk", {}},
        {"--bank", &CommandLine::bank, "2000h", {"--stk", "s.stk"}},
        {"--bank", &CommandLine::bank, "", {"--stk", "s.stk"}},  // no file name: read as quorin reads it, 0
        {"--svf", &CommandLine::svf, "o.svf", {}},
        {"--xsvf", &CommandLine::xsvf, "-", {}},
        {"--vcd", &CommandLine::vcd, "=.vcd", {}},
        {"--chain", &CommandLine::chain, "8,T", {}},
        {"--tck", &CommandLine::tck, "1M", {}},
    };
    for (const ValueCase& c : cases) {
        for (bool joined : {false, true}) {
            SCOPED_TRACE(std::string(c.option) + (joined ? "=" : " ") + c.value);
            std::vector<std::string> args{c.option, c.value};
            if (joined) args = {std::string(c.option) + "=" + c.value};
            args.insert(args.end(), c.needed.begin(), c.needed.end());
            args.push_back("x.s0");
            std::vector<const char*> argv{"quorin-inspect"};
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            CommandLine line;
            Fault why{};
            ASSERT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), line, why), CommandKind::Run)
                << why.text.text;
            EXPECT_EQ(value_or_none(line.*c.field), c.value);
            EXPECT_EQ(value_or_none(line.recording), "x.s0");
        }
    }
    // Values that are read, read the same from either form.
    const Parsed spaced = parse({"--tck", "500k", "--chain", "8,T,5", "--stk", "s", "--bank", "2000", "x.s0"});
    const Parsed joined = parse({"--tck=500k", "--chain=8,T,5", "--stk=s", "--bank=2000", "x.s0"});
    for (const Parsed* parsed : {&spaced, &joined}) {
        ASSERT_EQ(parsed->kind, CommandKind::Run) << parsed->why;
        EXPECT_EQ(parsed->line.exports.tck_hz, 500000u);
        EXPECT_EQ(parsed->line.exports.chain.device_count, 3);
        EXPECT_EQ(parsed->line.exports.chain.target, 1);
        EXPECT_EQ(parsed->line.bank_address, 0x2000u);
    }
}

TEST(CommandLine, FlagsDashesAndTheEndOfTheOptions)
{
    Parsed parsed = parse({"--words", "--no-check", "-"});
    ASSERT_EQ(parsed.kind, CommandKind::Run);
    EXPECT_TRUE(parsed.line.words);
    EXPECT_FALSE(parsed.line.exports.check_tdo);
    EXPECT_STREQ(parsed.line.recording, "-");
    EXPECT_TRUE(is_standard_stream(parsed.line.recording));

    parsed = parse({"--svf", "-", "--", "--words"});  // a recording named --words
    ASSERT_EQ(parsed.kind, CommandKind::Run) << parsed.why;
    EXPECT_FALSE(parsed.line.words);
    EXPECT_STREQ(parsed.line.recording, "--words");
    EXPECT_TRUE(is_standard_stream(parsed.line.svf));

    EXPECT_EQ(parse({"x.s0", "--help"}).kind, CommandKind::Help);
    EXPECT_EQ(parse({"-h"}).kind, CommandKind::Help);
    EXPECT_EQ(parse({"--version", "--frobnicate"}).kind, CommandKind::Version);  // the first met decides
    EXPECT_EQ(parse({"--check-stk", "p.stk"}).kind, CommandKind::Run);            // no recording needed
    EXPECT_EQ(parse({"--check-stk", "p.stk", "--bank", "2000"}).kind, CommandKind::Run);
}

// Any prefix of a long option that no other long option shares names it,
// in either form of a value, as getopt_long takes it.
TEST(CommandLine, AnUnambiguousPrefixNamesItsOption)
{
    const Parsed parsed = parse({"--cha", "8,T", "--sv", "o.svf", "--x=o.xsvf", "--vc", "w.vcd", "--t=1M", "--n",
                                 "--j", "--st", "s.stk", "--b=2000", "x.s0"});
    ASSERT_EQ(parsed.kind, CommandKind::Run) << parsed.why;
    EXPECT_EQ(value_or_none(parsed.line.chain), "8,T");
    EXPECT_EQ(value_or_none(parsed.line.svf), "o.svf");
    EXPECT_EQ(value_or_none(parsed.line.xsvf), "o.xsvf");
    EXPECT_EQ(value_or_none(parsed.line.vcd), "w.vcd");
    EXPECT_EQ(parsed.line.exports.tck_hz, 1000000u);
    EXPECT_FALSE(parsed.line.exports.check_tdo);
    EXPECT_TRUE(parsed.line.json);
    EXPECT_EQ(value_or_none(parsed.line.stk), "s.stk");
    EXPECT_EQ(parsed.line.bank_address, 0x2000u);
    EXPECT_EQ(value_or_none(parsed.line.check_stk), "(none)");
    EXPECT_TRUE(parse({"--w", "x.s0"}).line.words);
    EXPECT_EQ(value_or_none(parse({"--check", "c.stk"}).line.check_stk), "c.stk");
    EXPECT_EQ(parse({"--h"}).kind, CommandKind::Help);
    EXPECT_EQ(parse({"--vers"}).kind, CommandKind::Version);
}

TEST(CommandLine, EachUsageErrorSaysWhatIsWrong)
{
    const std::string long_list = "\x1B[2J" + std::string(600, '8') + ",T";
    const std::string shown = "\\x1B[2J" + std::string(93, '8') + "...";  // 100 characters, then the cut
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no recording named"},
        {{"--frobnicate", "x.s0"}, "unknown option --frobnicate"},
        // A prefix that more than one long option begins, whatever follows.
        {{"--s", "a", "x.s0"}, "ambiguous option --s: --stk or --svf"},
        {{"--c=a.stk"}, "ambiguous option --c: --check-stk or --chain"},
        {{"--v"}, "ambiguous option --v: --vcd or --version"},
        {{"--=x", "x.s0"}, "unknown option --=x"},
        {{"-hx"}, "unknown option -hx"},
        {{"-w", "x.s0"}, "unknown option -w"},  // a long option's prefix is long
        {{"--wordsx", "x.s0"}, "unknown option --wordsx"},
        {{"--wor=yes", "x.s0"}, "--words takes no value"},  // named whole
        {{"x.s0", "--sv"}, "--svf needs a value"},
        // A value is read before the operands: a file name given as the chain.
        {{"--chain", "build/blink.s0"},
         "--chain build/blink.s0: device 1, \"build/blink.s0\", is neither T nor an instruction-register length"},
        {{"--tck", "x.s0"}, "--tck x.s0: not a frequency; give hertz as 1000000, 1M or 500k"},
        {{"--stk", "a.stk", "--tck=0", "x.s0"}, "--tck 0: TCK cannot be 0 Hz"},
        {{"--json", "--words", "x.s0"}, "--json and --words do not go together"},
        {{"--svfx=a", "x.s0"}, "unknown option --svfx=a"},
        {{"-x", "x.s0"}, "unknown option -x"},
        {{"--\x07\x1B[0m", "x.s0"}, "unknown option --\\x07\\x1B[0m"},
        {{"--words=yes", "x.s0"}, "--words takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"x.s0", "--svf"}, "--svf needs a value"},
        {{"--svf=", "x.s0"}, "--svf needs a file name"},
        {{"--xsvf=", "x.s0"}, "--xsvf needs a file name"},
        {{"--vcd", "", "x.s0"}, "--vcd needs a file name"},
        {{"--check-stk="}, "--check-stk needs a file name"},
        {{"--stk", "", "--bank", "0", "x.s0"}, "--stk needs a file name"},
        {{"a.s0", "b\x7F.s0"}, "more than one recording: b\\x7F.s0"},
        {{"a.s0", "C:\\rev b\\x1B.s0"}, "more than one recording: C:\\rev b\\x1B.s0"},
        {{"--stk", "a.stk", "x.s0"}, "--stk and --bank go together"},
        {{"--bank", "2000", "x.s0"}, "--stk and --bank go together"},
        {{"--stk", "-", "--bank", "0", "-"}, "standard input (-) can be read only once"},
        {{"--tck=", "x.s0"}, "--tck '': not a frequency; give hertz as 1000000, 1M or 500k"},
        {{"--tck", "1\nM", "x.s0"}, "--tck 1\\x0AM: not a frequency; give hertz as 1000000, 1M or 500k"},
        {{"--chain=8,T,T", "x.s0"}, "--chain 8,T,T: two Ts (devices 2 and 3); exactly one device is the target"},
        // Cut short and escaped, the reason still whole at the end.
        {{"--chain", long_list, "x.s0"},
         "--chain " + shown + ": device 1, \"" + shown + "\", is neither T nor an instruction-register length"},
        {{"--chain", std::string(300, '1') + "," + std::string(300, ','), "x.s0"},
         "--chain " + std::string(100, '1') + "...: device 1 has an instruction register of " + std::string(100, '1') +
             "... bits, more than 32"},
    };
    for (const auto& [args, why] : cases) {
        SCOPED_TRACE(why);
        const Parsed parsed = parse(args);
        EXPECT_EQ(parsed.kind, CommandKind::UsageError);
        EXPECT_EQ(parsed.why, why);
    }
}

TEST(CommandLine, ABankAddressThatIsNotPlainHexGetsANote)
{
    for (const char* plain : {"2000", "0x2000", "0X2000", "ffffffff", "ABCDEF", "0", "00000000000000000000000000002000"}) {
        SCOPED_TRACE(plain);
        EXPECT_TRUE(is_plain_hex(plain));
        Message note{};
        EXPECT_FALSE(bank_note(plain, note));
        EXPECT_FALSE(bank_misread(plain, note));
    }
    // What quorin reads: each character one digit, anything not a hex digit
    // a 0, only the last 8 digits kept, only the first 33 characters read.
    const std::pair<std::string, std::string> cases[] = {
        {"2000h", "0x20000"},
        {"8K", "0x80"},
        {"", "0x0"},
        {"0x", "0x0"},
        {"0x20_00", "0x20000"},
        {"12 34", "0x12034"},
        {"100000000", "0x0"},
        {std::string(32, '0') + "12", "0x1"},
        {"-2000", "0x2000"},
        {"20\x1B", "0x200"},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_plain_hex(text.c_str()));
        Message note{};
        ASSERT_TRUE(bank_note(text.c_str(), note));
        std::string shown = text == "20\x1B" ? "20\\x1B" : text.empty() ? "''" : text;
        EXPECT_EQ(std::string(note.text), "note: --bank " + shown + " is read as " + value +
                                              ", as quorin reads BANK_ADDR; plain hex is 2000 or 0x2000");
        // The same, as a finding of --check-stk.
        Message misread{};
        ASSERT_TRUE(bank_misread(text.c_str(), misread));
        EXPECT_EQ("note: " + std::string(misread.text), note.text);
    }
}

} // namespace
