// quorin-inspect's exports proven by real players: SVF and XSVF played by
// OpenOCD through its remote_bitbang adapter into the test TAP server, for
// the target alone and anywhere on a chain, against a target that answers
// and one that does not; VCD read and decoded by sigrok. What each target
// must receive is the recording's own scans, taken from the TAP walk of the
// image, not from the exporters.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

#include "chain.h"
#include "options.h"
#include "inspect_support.h"
#include "recording.h"
#include "stream_sequencer.h"
#include "svf_export.h"
#include "tap_server.h"
#include "timing.h"
#include "test_support.h"
#include "vcd_export.h"
#include "walk_support.h"
#include "xsvf_export.h"

namespace {

// ---- The recording under test

struct Sample {
    std::unique_ptr<ClockImage> image = std::make_unique<ClockImage>();
    std::unique_ptr<DecodedRecording> recording = std::make_unique<DecodedRecording>();
};

Sample sample_of(const std::string& stk, std::uint32_t bank_address)
{
    Sample made;
    compose_stream(read_words(read_file(stk), bank_address), *made.image);
    Message message{};
    EXPECT_TRUE(check_recording(*made.image, *made.recording, message)) << message.text;
    return made;
}

// The bundled examples: five words in both banks, and the 224 words that
// fill the image.
const Sample& blink()
{
    static const Sample sample = sample_of(EXAMPLES_DIR "/blink.stk", 0x2000);
    return sample;
}

const Sample& full224()
{
    static const Sample sample = sample_of(EXAMPLES_DIR "/full224.stk", 0x1080);
    return sample;
}

// A load as the test server records it: "IR 0001" or "BOUNDARY 1110...".
std::string load_text(const TapLoad& load) { return load.register_name + " " + load.levels; }

// What the target must load, in order: every scan of the recording's TAP
// walk, an instruction into its IR, a frame into its boundary register.
std::vector<std::string> recording_loads(const ClockImage& image)
{
    std::vector<std::string> loads;
    for (const TestScan& scan : walk_of(image).scans)
        loads.push_back((scan.instruction ? "IR " : "BOUNDARY ") + scan.levels);
    return loads;
}

// ---- Exports, written by the units into a directory

enum class Kind { Svf, Xsvf };

const char* kind_name(Kind kind) { return kind == Kind::Svf ? "svf" : "xsvf"; }

ExportOptions options_for(const std::string& chain_text, bool check, std::uint32_t tck_hz = 0)
{
    ExportOptions options = default_export_options();
    Message why{};
    EXPECT_TRUE(parse_chain(chain_text.c_str(), options.chain, why)) << why.text;
    options.check_tdo = check;
    options.tck_hz = tck_hz;
    return options;
}

std::string exported(Kind kind, const ExportOptions& options, const Sample& sample = blink())
{
    OutBuffer out;
    if (kind == Kind::Svf) write_svf(*sample.recording, "prog.s0", options, out);
    else write_xsvf(*sample.recording, options, out);
    EXPECT_FALSE(out.failed);
    std::string bytes(out.data, out.size);
    release(out);
    return bytes;
}

// ---- Playing through OpenOCD

// CI sets QUORIN_REQUIRE_PLAYERS, so that a missing player fails there.
bool player_missing(const std::string& program)
{
    if (on_path(program)) return false;
    if (std::getenv("QUORIN_REQUIRE_PLAYERS") != nullptr) ADD_FAILURE() << program << " is not installed";
    return true;
}

std::vector<TapDevice> devices_of(const Chain& chain)
{
    std::vector<TapDevice> devices;
    for (int d = 0; d < chain.device_count; ++d)
        devices.push_back({chain.ir_lengths[static_cast<std::size_t>(d)], d == chain.target});
    return devices;
}

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// OpenOCD told the chain as the server models it, then playing `file`: an
// SVF as it is (HIR and the rest from the file, not worked out by OpenOCD),
// an XSVF as plain scans of the whole chain.
RunResult play(const std::string& dir, TapServer& server, Kind kind, const std::string& file)
{
    std::vector<std::string> argv{"openocd", "-c", "adapter driver remote_bitbang", "-c",
                                  "remote_bitbang host 127.0.0.1", "-c",
                                  "remote_bitbang port " + std::to_string(server.port), "-c", "transport select jtag"};
    // OpenOCD lists a chain from the device nearest TDO.
    for (int d = static_cast<int>(server.devices.size()) - 1; d >= 0; --d) {
        argv.push_back("-c");
        argv.push_back("jtag newtap d" + std::to_string(d) + " tap -irlen " +
                       std::to_string(server.devices[static_cast<std::size_t>(d)].ir_length) + " -expected-id " +
                       hex32(tap_device_idcode(server, d)));
    }
    argv.insert(argv.end(), {"-c", "init", "-c", kind == Kind::Svf ? "svf " + file : "xsvf plain " + file, "-c",
                             "shutdown"});
    const RunResult run = run_program(dir, argv);
    stop_tap_server(server);
    return run;
}

struct Played {
    RunResult run;
    std::vector<std::vector<TapLoad>> loads;
};

// A run that passes: OpenOCD found the chain it was told, every check of
// the export held, and it says so with status 0.
void expect_passed(const RunResult& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Error:"), std::string::npos) << run.err;
}

Played play_export(Kind kind, const ExportOptions& options, bool tdo_stuck_low = false, const Sample& sample = blink())
{
    TempDir dir;
    const std::string file = std::string("prog.") + kind_name(kind);
    write_file(dir.file(file), exported(kind, options, sample));
    TapServer server;
    server.devices = devices_of(options.chain);
    server.tdo_stuck_low = tdo_stuck_low;
    EXPECT_TRUE(start_tap_server(server));
    const RunResult run = play(dir.path, server, kind, file);
    return {run, server.loads};
}

// The target's last loads must be the recording's, in order (OpenOCD's own
// scans of the chain come first), and from the first of them on every
// other device must have loaded BYPASS at each Update: all ones into its
// instruction register, its bypass bit in data scans.
void expect_loads(const Played& played, const Chain& chain, const std::vector<std::string>& expected)
{
    const std::vector<TapLoad>& target = played.loads[static_cast<std::size_t>(chain.target)];
    ASSERT_GE(target.size(), expected.size()) << played.run.err;
    const std::size_t first = target.size() - expected.size();
    std::vector<std::string> loaded;
    for (std::size_t i = first; i < target.size(); ++i) loaded.push_back(load_text(target[i]));
    EXPECT_EQ(loaded, expected);
    const std::int64_t from_edge = target[first].edge;
    for (int d = 0; d < chain.device_count; ++d) {
        if (d == chain.target) continue;
        SCOPED_TRACE("device " + std::to_string(d));
        std::vector<std::string> others;
        std::vector<std::string> bypass;
        for (const TapLoad& load : played.loads[static_cast<std::size_t>(d)]) {
            if (load.edge < from_edge) continue;
            others.push_back(load_text(load));
            const int ir_length = chain.ir_lengths[static_cast<std::size_t>(d)];
            bypass.push_back(load.instruction ? "IR " + std::string(static_cast<std::size_t>(ir_length), '1')
                                              : "BYPASS " + load.levels);
        }
        EXPECT_EQ(others.size(), expected.size());
        EXPECT_EQ(others, bypass);
    }
}

// OpenOCD spends on the SVF the clocks svf_playing_clocks counts: seen
// between the target's first load and its last, which leaves out the
// resets at either end, the first instruction scan up to its Update and
// the last data scan's step on to Run-Test/Idle.
void expect_svf_clocks(const Played& played, const ExportOptions& options)
{
    const std::vector<TapLoad>& target = played.loads[static_cast<std::size_t>(options.chain.target)];
    if (target.size() < static_cast<std::size_t>(blink().recording->scan_count)) return;  // expect_loads said so
    const std::int64_t first_ir_to_update = chain_ir_length(options.chain) + PLAYER_IR_SCAN_EXTRA_CLOCKS - 1;
    const std::int64_t outside = 2 * PLAYER_RESET_CLOCKS + PLAYER_RESET_TO_IDLE_CLOCKS + first_ir_to_update + 1;
    const std::size_t first = target.size() - static_cast<std::size_t>(blink().recording->scan_count);
    EXPECT_EQ(target.back().edge - target[first].edge, svf_playing_clocks(*blink().recording, options) - outside);
}

// The target alone, and first (nearest TDI), in the middle and last on a
// chain of three devices of unequal instruction lengths.
const char* const CHAIN_CASES[] = {"T", "T,6,3", "6,T,3", "6,3,T"};

TEST(ExportPlayers, OpenOcdGivesTheTargetTheRecordingsLoadsAnywhereOnAChain)
{
    if (player_missing("openocd")) GTEST_SKIP() << "openocd is not installed";
    const std::vector<std::string> expected = recording_loads(*blink().image);
    ASSERT_EQ(expected.size(), 14u);
    for (const Kind kind : {Kind::Svf, Kind::Xsvf})
        for (const char* chain_text : CHAIN_CASES) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " --chain " + chain_text);
            const ExportOptions options = options_for(chain_text, true);
            const Played played = play_export(kind, options);
            expect_passed(played.run);
            expect_loads(played, options.chain, expected);
            if (kind == Kind::Svf) expect_svf_clocks(played, options);
        }
}

// The largest recording, 452 scans, with the target between two devices.
TEST(ExportPlayers, OpenOcdPlaysTheFullImage)
{
    if (player_missing("openocd")) GTEST_SKIP() << "openocd is not installed";
    const std::vector<std::string> expected = recording_loads(*full224().image);
    ASSERT_EQ(expected.size(), 452u);
    const ExportOptions options = options_for("5,T,2", true);
    for (const Kind kind : {Kind::Svf, Kind::Xsvf}) {
        SCOPED_TRACE(kind_name(kind));
        const Played played = play_export(kind, options, false, full224());
        expect_passed(played.run);
        expect_loads(played, options.chain, expected);
    }
}

// With no target answering, every export that checks TDO makes the player
// fail; without the checks the same player runs it through, and the loads
// are still the recording's.
TEST(ExportPlayers, OpenOcdFailsWhenNoTargetAnswersUnlessTheChecksAreLeftOut)
{
    if (player_missing("openocd")) GTEST_SKIP() << "openocd is not installed";
    const std::vector<std::string> expected = recording_loads(*blink().image);
    for (const Kind kind : {Kind::Svf, Kind::Xsvf})
        for (const char* chain_text : {"T", "6,T,3"}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " --chain " + chain_text);
            const Played checked = play_export(kind, options_for(chain_text, true), true);
            EXPECT_NE(checked.run.status, 0) << checked.run.err;
            // The player's own check stops it, not its look at the chain
            // before (which reports the dead chain and goes on).
            EXPECT_NE(checked.run.err.find(kind == Kind::Svf ? "tdo check error" : "TDO mismatch"), std::string::npos)
                << checked.run.err;
            const ExportOptions unchecked = options_for(chain_text, false);
            const Played played = play_export(kind, unchecked, true);
            EXPECT_EQ(played.run.status, 0) << played.run.err;  // its look at the dead chain reports errors
            expect_loads(played, unchecked.chain, expected);
        }
}

TEST(ExportPlayers, SvfCarriesTdoOnlyWithChecksAndFrequencyOnlyWithTck)
{
    const std::string plain = exported(Kind::Svf, options_for("6,T,3", false));
    EXPECT_EQ(plain.find("TDO"), std::string::npos);
    EXPECT_EQ(plain.find("MASK"), std::string::npos);
    EXPECT_EQ(plain.find("FREQUENCY"), std::string::npos);
    const std::string checked = exported(Kind::Svf, options_for("6,T,3", true));
    EXPECT_NE(checked.find("SIR 4 TDI (8) TDO (1) MASK (3);\n"), std::string::npos);
    EXPECT_EQ(checked.find("FREQUENCY"), std::string::npos);

    const std::string timed = exported(Kind::Svf, options_for("T", true, 1000000));
    EXPECT_EQ(timed.substr(0, timed.find('\n', timed.find('\n') + 1) + 1),
              "! prog.s0 as written by quorin-inspect\nFREQUENCY 1000000 HZ;\n");
    if (player_missing("openocd")) GTEST_SKIP() << "openocd is not installed";
    TempDir dir;
    write_file(dir.file("prog.svf"), timed);
    TapServer server;
    ASSERT_TRUE(start_tap_server(server));
    const RunResult run = play(dir.path, server, Kind::Svf, "prog.svf");
    // remote_bitbang has no speed to set, and OpenOCD says so as an error,
    // but it takes the command and plays on.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("FREQUENCY 1000000 HZ;"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("svf file programmed successfully"), std::string::npos) << run.err;
    expect_loads({run, server.loads}, target_alone(), recording_loads(*blink().image));
}

// What a player that knows only the shared subset reads: the commands in
// order, each sized by the XSDRSIZE before it, starting from Test-Logic-Reset
// and Run-Test/Idle, an XTDOMASK right after every XSDRSIZE, and nothing
// after XCOMPLETE. Worked out here from the format, not from the writer.
std::vector<std::string> xsvf_commands(const std::string& bytes)
{
    std::vector<std::string> commands;
    std::size_t at = 0;
    std::uint32_t size = 0;
    auto bytes_of = [](std::uint32_t bits) { return (bits + 7) / 8; };
    auto u32_at = [&bytes](std::size_t i) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<std::uint8_t>(bytes.at(i + k));
        return value;
    };
    while (at < bytes.size()) {
        const auto code = static_cast<std::uint8_t>(bytes[at++]);
        switch (code) {
        case 0x00: commands.push_back("XCOMPLETE"); return at == bytes.size() ? commands : std::vector<std::string>{};
        case 0x01: commands.push_back("XTDOMASK"); at += bytes_of(size); break;
        case 0x02:
            commands.push_back("XSIR " + std::to_string(static_cast<std::uint8_t>(bytes.at(at))));
            at += 1 + bytes_of(static_cast<std::uint8_t>(bytes.at(at)));
            break;
        case 0x03: commands.push_back("XSDR"); at += bytes_of(size); break;
        case 0x04: commands.push_back("XRUNTEST " + std::to_string(u32_at(at))); at += 4; break;
        case 0x07:
            commands.push_back("XREPEAT " + std::to_string(static_cast<std::uint8_t>(bytes.at(at))));
            ++at;
            break;
        case 0x08:
            size = u32_at(at);
            commands.push_back("XSDRSIZE " + std::to_string(size));
            at += 4;
            break;
        case 0x09: commands.push_back("XSDRTDO"); at += 2 * bytes_of(size); break;
        case 0x12:
            commands.push_back("XSTATE " + std::to_string(static_cast<std::uint8_t>(bytes.at(at))));
            ++at;
            break;
        default: commands.push_back("outside the subset: " + std::to_string(code)); return commands;
        }
    }
    commands.push_back("no XCOMPLETE");
    return commands;
}

TEST(XsvfExport, KeepsToTheSubsetThatPlayersShare)
{
    struct Case {
        const char* chain;
        bool check;
        const char* ir_scan;
        const char* dr_size;
        const char* dr_scan;
    };
    const Case cases[] = {
        {"T", true, "XSIR 4", "XSDRSIZE 294", "XSDRTDO"},  // 286 and the 8 check levels
        {"T", false, "XSIR 4", "XSDRSIZE 286", "XSDR"},
        {"6,T,3", true, "XSIR 13", "XSDRSIZE 296", "XSDRTDO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + (c.check ? "" : " --no-check"));
        std::vector<std::string> expected = {"XSTATE 0", "XSTATE 1", "XREPEAT 0", "XRUNTEST 0",
                                             c.ir_scan, c.dr_size, "XTDOMASK", c.dr_scan, c.ir_scan};
        for (int scan = 0; scan < 11; ++scan) expected.push_back(c.dr_scan);
        expected.insert(expected.end(), {"XSTATE 0", "XCOMPLETE"});
        EXPECT_EQ(xsvf_commands(exported(Kind::Xsvf, options_for(c.chain, c.check))), expected);
    }
}

// ---- VCD through sigrok

std::string vcd_of(const ClockImage& image)
{
    OutBuffer out;
    write_vcd(image, out);
    EXPECT_FALSE(out.failed);
    std::string text(out.data, out.size);
    release(out);
    return text;
}

// The scans sigrok's JTAG decoder finds, as "IR 0001" / "BOUNDARY 0111...":
// its bit strings give the last shifted bit first.
std::vector<std::string> decoded_scans(const std::string& out)
{
    std::vector<std::string> scans;
    std::istringstream lines(out);
    std::string line;
    const std::regex scan(R"(^jtag-1: (IR|DR) TDI: ([01]+) \(0x[0-9a-f]+\), \d+ bits$)");
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, scan)) {
            const std::string bits = match[2].str();
            scans.push_back((match[1].str() == "IR" ? "IR " : "BOUNDARY ") + std::string(bits.rbegin(), bits.rend()));
        }
    return scans;
}

TEST(VcdPlayers, SigrokDecodesTheScansWithoutAChannelMapping)
{
    if (player_missing("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
    TempDir dir;
    write_file(dir.file("prog.vcd"), vcd_of(*blink().image));
    const RunResult run =
        run_program(dir.path, {"sigrok-cli", "-I", "vcd", "-i", "prog.vcd", "-P", "jtag", "-A", "jtag=bitstrings-tdi"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decoded_scans(run.out), recording_loads(*blink().image));

    // Converted as the README says, a session that PulseView opens and the
    // decoder reads the same.
    const RunResult session = run_program(dir.path, {"sigrok-cli", "-i", "prog.vcd", "-o", "prog.sr"});
    ASSERT_EQ(session.status, 0) << session.err;
    const RunResult decoded =
        run_program(dir.path, {"sigrok-cli", "-i", "prog.sr", "-P", "jtag", "-A", "jtag=bitstrings-tdi"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded_scans(decoded.out), recording_loads(*blink().image));
}

// Every sample sigrok reads: TCK low then high for each clock, TMS and TDI
// the image's own levels throughout, TDO at 0, and the last falling edge
// kept because a timestamp follows it.
TEST(VcdPlayers, SigrokReadsEveryClocksLevels)
{
    if (player_missing("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
    const ClockImage& image = *blink().image;
    TempDir dir;
    write_file(dir.file("prog.vcd"), vcd_of(image));
    const RunResult run = run_program(dir.path, {"sigrok-cli", "-I", "vcd", "-i", "prog.vcd", "-O", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Comment lines, the sample rate and the channel types come first.
    EXPECT_NE(run.out.find("; Channels (4/4): tdi, tdo, tck, tms\n"), std::string::npos) << run.out.substr(0, 300);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> samples;
    const std::regex sample(R"(^[01],[01],[01],[01]$)");
    while (std::getline(lines, line))
        if (std::regex_match(line, sample)) samples.push_back(line);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(2 * CLOCK_COUNT + 1));
    int wrong = 0;
    for (std::int32_t clock = 0; clock < CLOCK_COUNT && wrong < 5; ++clock)
        for (int half = 0; half < 2; ++half) {
            const std::string want = std::string(tdi_at(image, clock) ? "1" : "0") + ",0," + (half ? "1" : "0") + "," +
                                     (tms_at(image, clock) ? "1" : "0");
            const std::string& got = samples[static_cast<std::size_t>(2 * clock + half)];
            if (got != want) {
                ADD_FAILURE() << "time " << 2 * clock + half << ": " << got << ", want " << want;
                ++wrong;
            }
        }
    EXPECT_EQ(samples[static_cast<std::size_t>(2 * CLOCK_COUNT)].substr(4, 1), "0");  // TCK fell
}

// ---- Playing times

TEST(TckTiming, StatesTheRecordingsTimeAndEachExportsOwn)
{
    struct Case {
        const char* chain;
        bool check;
        std::uint32_t hz;
        const char* lines;
    };
    // blink: 2 instruction scans and 12 data scans. SVF: 5 + 1 + 5 reset
    // and idle clocks, 4 + 6 a target-alone instruction scan, 286 + 5 a
    // data scan; the XSVF checks shift 8 more in each data scan.
    const Case cases[] = {
        {"T", true, 1000000,
         "at TCK 1 MHz: the recording takes 131.1 ms (131072 clocks)\n"
         "at TCK 1 MHz: the SVF takes 3.523 ms (3523 clocks)\n"
         "at TCK 1 MHz: the XSVF takes 3.619 ms (3619 clocks)\n"},
        // 8 + 4 + 5 instruction bits, 2 + 286 data bits, no check levels.
        {"8,T,5", false, 500000,
         "at TCK 500 kHz: the recording takes 262.1 ms (131072 clocks)\n"
         "at TCK 500 kHz: the SVF takes 7.146 ms (3573 clocks)\n"
         "at TCK 500 kHz: the XSVF takes 7.146 ms (3573 clocks)\n"},
        {"T", true, 12345,
         "at TCK 12345 Hz: the recording takes 10.62 s (131072 clocks)\n"
         "at TCK 12345 Hz: the SVF takes 285.4 ms (3523 clocks)\n"
         "at TCK 12345 Hz: the XSVF takes 293.2 ms (3619 clocks)\n"},
        // 999.98 ms rounds up into the next unit.
        {"T", true, 131075,
         "at TCK 131075 Hz: the recording takes 1.000 s (131072 clocks)\n"
         "at TCK 131075 Hz: the SVF takes 26.88 ms (3523 clocks)\n"
         "at TCK 131075 Hz: the XSVF takes 27.61 ms (3619 clocks)\n"},
        {"T", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + " at " + std::to_string(c.hz));
        OutBuffer out;
        put_tck_timing(out, *blink().recording, options_for(c.chain, c.check, c.hz));
        EXPECT_EQ(std::string(out.data, out.size), c.lines);
        release(out);
    }
}

// ---- Option values

struct ChainCase {
    const char* text;
    std::vector<int> lengths;  // from TDI, the target's as 4
    int target;
};

TEST(ChainList, ReadsTheDevicesFromTdi)
{
    const ChainCase cases[] = {
        {"T", {4}, 0},
        {"8,T,5", {8, 4, 5}, 1},
        {"T,1", {4, 1}, 0},
        {"32,t", {32, 4}, 1},
        {"008,T", {8, 4}, 1},
        {"2,3,4,T,7,7", {2, 3, 4, 4, 7, 7}, 3},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.text);
        Chain chain{};
        Message why{};
        ASSERT_TRUE(parse_chain(c.text, chain, why)) << why.text;
        EXPECT_EQ(chain.target, c.target);
        EXPECT_EQ(std::vector<int>(chain.ir_lengths.begin(), chain.ir_lengths.begin() + chain.device_count), c.lengths);
    }
    std::string longest = "T";
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) longest += ",32";
    Chain chain{};
    Message why{};
    EXPECT_TRUE(parse_chain(longest.c_str(), chain, why)) << why.text;
    EXPECT_EQ(chain.device_count, MAX_CHAIN_DEVICES);
}

TEST(ChainList, RefusesABadListNamingItAndTheFault)
{
    std::string too_many = "T";
    for (int d = 1; d <= MAX_CHAIN_DEVICES; ++d) too_many += ",3";
    const std::pair<std::string, std::string> cases[] = {
        {"8,5", "--chain 8,5: no T marks the target"},
        {"T,8,T", "--chain T,8,T: two Ts (devices 1 and 3); exactly one device is the target"},
        {"8,T,0", "--chain 8,T,0: device 3 has a zero-length instruction register"},
        {"33,T", "--chain 33,T: device 1 has an instruction register of 33 bits, more than 32"},
        {"99999999999999999999,T",
         "--chain 99999999999999999999,T: device 1 has an instruction register of 99999999999999999999 bits, more "
         "than 32"},
        {"8,,T", "--chain 8,,T: device 2 is an empty entry"},
        {"T,", "--chain T,: device 2 is an empty entry"},
        {"8,X,T", "--chain 8,X,T: device 2, \"X\", is neither T nor an instruction-register length"},
        {"-3,T", "--chain -3,T: device 1, \"-3\", is neither T nor an instruction-register length"},
        {"8 ,T", "--chain 8 ,T: device 1, \"8 \", is neither T nor an instruction-register length"},
        {"", "--chain \"\": an empty list; give the devices from TDI, T for the target, as in 8,T,5"},
        {too_many, "--chain " + too_many + ": more than 32 devices"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Chain chain = target_alone();
        chain.device_count = 7;  // left alone on failure
        Message why{};
        EXPECT_FALSE(parse_chain(text.c_str(), chain, why));
        EXPECT_EQ(why.text, message);
        EXPECT_EQ(chain.device_count, 7);
    }
}

TEST(TckValue, ReadsHertzWithOrWithoutAMultiplier)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1000000", 1000000}, {"1M", 1000000}, {"500k", 500000}, {"500K", 500000},
        {"1", 1},             {"4294967295", 4294967295u},      {"4294M", 4294000000u},
    };
    for (const auto& [text, hz] : cases) {
        SCOPED_TRACE(text);
        std::uint32_t read = 0;
        Message why{};
        EXPECT_TRUE(parse_tck(text, read, why)) << why.text;
        EXPECT_EQ(read, hz);
    }
}

TEST(TckValue, RefusesAnythingElseNamingTheValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "--tck : not a frequency; give hertz as 1000000, 1M or 500k"},
        {"1.5M", "--tck 1.5M: not a frequency; give hertz as 1000000, 1M or 500k"},
        {"1MHz", "--tck 1MHz: not a frequency; give hertz as 1000000, 1M or 500k"},
        {"1m", "--tck 1m: not a frequency; give hertz as 1000000, 1M or 500k"},
        {"k", "--tck k: not a frequency; give hertz as 1000000, 1M or 500k"},
        {"-5", "--tck -5: not a frequency; give hertz as 1000000, 1M or 500k"},
        {" 1M", "--tck  1M: not a frequency; give hertz as 1000000, 1M or 500k"},
        {"0", "--tck 0: TCK cannot be 0 Hz"},
        {"0k", "--tck 0k: TCK cannot be 0 Hz"},
        {"4294967296", "--tck 4294967296: more than 4294967295 Hz"},
        {"4295M", "--tck 4295M: more than 4294967295 Hz"},
        {"99999999999999999999999k", "--tck 99999999999999999999999k: more than 4294967295 Hz"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        std::uint32_t hz = 7;
        Message why{};
        EXPECT_FALSE(parse_tck(text, hz, why));
        EXPECT_STREQ(why.text, message);
        EXPECT_EQ(hz, 7u);
    }
}

TEST(ChainList, XsvfTakesOnlyAChainWhoseInstructionScanFitsOneXsir)
{
    std::string widest = "T";  // 4 + 31 * 32 bits
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) widest += ",32";
    const std::pair<std::string, std::string> cases[] = {
        {"T", ""},
        {"32,32,32,32,32,32,32,T,27", ""},  // 255 bits
        {"32,32,32,32,32,32,32,T,28",
         "--chain 32,32,32,32,32,32,32,T,28: the instruction registers come to 256 bits, more than the 255 an XSVF "
         "instruction scan holds"},
        {widest, "--chain " + widest +
                     ": the instruction registers come to 996 bits, more than the 255 an XSVF instruction scan holds"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Chain chain{};
        Message why{};
        ASSERT_TRUE(parse_chain(text.c_str(), chain, why)) << why.text;
        EXPECT_EQ(xsvf_fits(chain, text.c_str(), why), message.empty());
        if (!message.empty()) EXPECT_EQ(why.text, message);
    }
}

// ---- The options on quorin-inspect's command line

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(InspectExportOptions, ReachTheExportsAndTheReport)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const RunResult run = inspect(recorded.dir.path, {"--chain", "6,T,3", "--no-check", "--tck", "500k", "--svf",
                                                      "p.svf", "--xsvf", "p.xsvf", "--vcd", "p.vcd", "prog.s0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const ExportOptions options = options_for("6,T,3", false, 500000);
    EXPECT_EQ(read_file(recorded.dir.file("p.svf")), exported(Kind::Svf, options));
    EXPECT_EQ(read_file(recorded.dir.file("p.xsvf")), exported(Kind::Xsvf, options));
    EXPECT_EQ(read_file(recorded.dir.file("p.vcd")), vcd_of(*blink().image));
    OutBuffer timing;
    put_tck_timing(timing, *blink().recording, options);
    const std::string lines(timing.data, timing.size);
    release(timing);
    ASSERT_GE(run.out.size(), lines.size());
    EXPECT_EQ(run.out.substr(run.out.size() - lines.size()), lines);

    // By default: the target alone, checked, no FREQUENCY, no timing.
    const RunResult plain = inspect(recorded.dir.path, {"--svf", "d.svf", "prog.s0"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_file(recorded.dir.file("d.svf")), exported(Kind::Svf, default_export_options()));
    EXPECT_EQ(plain.out.find("at TCK"), std::string::npos);
}

TEST(InspectExportOptions, ABadValueIsAUsageErrorNamingIt)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    std::string wide = "T";
    for (int d = 1; d < 9; ++d) wide += ",32";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--chain", "8,5"}, "quorin-inspect: --chain 8,5: no T marks the target"},
        {{"--chain", "T,0"}, "quorin-inspect: --chain T,0: device 2 has a zero-length instruction register"},
        {{"--tck", "fast"}, "quorin-inspect: --tck fast: not a frequency; give hertz as 1000000, 1M or 500k"},
        {{"--xsvf", "p.xsvf", "--chain", wide},
         "quorin-inspect: --chain " + wide +
             ": the instruction registers come to 260 bits, more than the 255 an XSVF instruction scan holds"},
        {{"--svf", "same", "--xsvf", "same"}, "quorin-inspect: two exports name the same file same"},
        {{"--xsvf", "prog.s0"}, "quorin-inspect: the export prog.s0 would overwrite an input"},
        {{"--chain"}, "quorin-inspect: --chain needs a value"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        std::vector<std::string> argv = args;
        argv.push_back("prog.s0");
        if (args.size() == 1) argv.pop_back();  // the option's value missing
        const RunResult run = inspect(recorded.dir.path, argv);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(first_line(run.err), message);
        EXPECT_FALSE(file_exists(recorded.dir.file("p.xsvf")));
    }
}

TEST(InspectExportOptions, HelpListsEveryOption)
{
    const RunResult run = inspect(".", {"--help"});
    ASSERT_EQ(run.status, 0);
    for (const char* option : {"--words", "--stk", "--bank", "--svf OUT.svf", "--xsvf OUT.xsvf", "--vcd OUT.vcd",
                               "--chain LIST", "--no-check", "--tck HZ", "--version", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

} // namespace
