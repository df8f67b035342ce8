// quorin-inspect's exports proven by real players: SVF and XSVF played by
// OpenOCD through its remote_bitbang adapter into the test TAP server, for
// the target alone and anywhere on a chain, against a target that answers,
// one that does not and a chain other than the export's; VCD read and
// decoded by sigrok. What each target must receive is the recording's own
// scans, taken from the TAP walk of the image, not from the exporters.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "board_table.h"
#include "export_support.h"
#include "tap_server.h"
#include "test_support.h"

namespace {

// CI sets QUORIN_REQUIRE_PLAYERS, so that a missing player fails there; a
// skipped test names the program it lacks.
bool player_missing(const std::string& program)
{
    if (on_path(program)) return false;
    if (std::getenv("QUORIN_REQUIRE_PLAYERS") != nullptr) ADD_FAILURE() << program << " is not installed";
    return true;
}

#define SKIP_WITHOUT(program) \
    if (player_missing(program)) GTEST_SKIP() << program " is not installed, so this test of it cannot run"

std::string load_text(const TapLoad& load) { return load.register_name + " " + load.levels; }

std::vector<TapDevice> chain_devices(const Chain& chain)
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
RunResult play(const std::string& dir, TapServer& server, Kind kind, const std::string& file,
               const std::vector<std::string>& after = {})
{
    std::vector<std::string> argv{"openocd", "-c", "adapter driver remote_bitbang", "-c",
                                  "remote_bitbang host 127.0.0.1", "-c",
                                  "remote_bitbang port " + std::to_string(server.port), "-c", "transport select jtag"};
    // OpenOCD lists a chain from the device nearest TDO.
    for (int d = static_cast<int>(server.devices.size()) - 1; d >= 0; --d) {
        argv.push_back("-c");
        argv.push_back("jtag newtap d" + std::to_string(d) + " tap -irlen " +
                       std::to_string(server.devices[static_cast<std::size_t>(d)].ir_length) + " -expected-id " +
                       hex32(tap_device_idcode(server.devices, d)));
    }
    const std::string command = kind == Kind::Svf ? "svf " + file : "xsvf plain " + file;
    argv.insert(argv.end(), {"-c", "init", "-c", after.empty() ? command : "catch {" + command + "}"});
    for (const std::string& more : after) argv.insert(argv.end(), {"-c", more});
    argv.insert(argv.end(), {"-c", "shutdown"});
    const RunResult run = run_program(dir, argv);
    stop_tap_server(server);
    return run;
}

struct Played {
    RunResult run;
    std::vector<std::vector<TapLoad>> loads;
    std::vector<TapState> states;          // where each device was left
    std::vector<bool> reset_instruction;   // and whether it held the instruction reset gives it
};

// `bytes` played into `devices`.
Played play_bytes(Kind kind, const std::string& bytes, const std::vector<TapDevice>& devices, int tdo_stuck = -1,
                  const std::vector<std::string>& after = {})
{
    TempDir dir;
    const std::string file = std::string("prog.") + kind_name(kind);
    write_file(dir.file(file), bytes);
    TapServer server;
    server.devices = devices;
    server.tdo_stuck = tdo_stuck;
    EXPECT_TRUE(start_tap_server(server));
    const RunResult run = play(dir.path, server, kind, file, after);
    return {run, server.loads, server.states, server.reset_instruction};
}

Played play_export(Kind kind, const ExportOptions& options, int tdo_stuck = -1, const Sample& sample = blink())
{
    return play_bytes(kind, exported(kind, options, sample), chain_devices(options.chain), tdo_stuck);
}

// A run that passes: OpenOCD found the chain it was told, every check of
// the export held, and it says so with status 0.
void expect_passed(const RunResult& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Error:"), std::string::npos) << run.err;
}

// A run that the export's own checks stopped with status 1 (not OpenOCD's
// look at the chain before, which reports a strange chain and goes on).
void expect_check_failed(Kind kind, const RunResult& run)
{
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(kind == Kind::Svf ? "tdo check error" : "TDO mismatch"), std::string::npos) << run.err;
}

// Frames the target took: loads of its boundary-scan register, the one
// register whose update acts on the pins.
std::size_t target_frames(const Played& played) { return boundary_loads(played.loads); }

// The target's last loads must be the recording's, in order (OpenOCD's own
// scans of the chain and the export's proofs come first), and from the
// first of them on every other device must have loaded BYPASS at each
// Update: all ones into its instruction register, its bypass bit in data
// scans.
void expect_loads(const Played& played, const Chain& chain, const std::vector<std::string>& expected)
{
    const std::vector<TapLoad>& target = played.loads[static_cast<std::size_t>(chain.target)];
    ASSERT_GE(target.size(), expected.size()) << played.run.err;
    const std::size_t first = target.size() - expected.size();
    std::vector<std::string> loaded;
    for (std::size_t i = first; i < target.size(); ++i) loaded.push_back(load_text(target[i]));
    EXPECT_EQ(loaded, expected);
    const auto frames = static_cast<std::size_t>(std::count_if(
        expected.begin(), expected.end(), [](const std::string& load) { return load.rfind("BOUNDARY", 0) == 0; }));
    EXPECT_EQ(target_frames(played), frames) << "no frame before the recording's";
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

// The target alone, and first (nearest TDI), in the middle and last on
// chains of devices of unequal instruction lengths, and behind eight
// devices, with the clocks OpenOCD spends on blink's SVF between the
// target's first load and its last. Worked out from the TAP diagram: from
// the first Update-IR one clock to Run-Test/Idle; then the preamble frame
// (Select-DR, Capture-DR, Shift-DR: 3, the shift, Pause-DR, where it waits
// for the checks, Exit2-DR, Update-DR: 3), straight on to the second
// instruction (Select-DR, Select-IR, Capture-IR, Shift-IR: 4, the shift,
// Update-IR: 1, Run-Test/Idle: 1) and eleven frames (3, the shift, 1), ten
// of them followed by Run-Test/Idle. Checked scans shift 8 check levels
// more: blink's SVF for the target alone shifts 12 bits an instruction, 294
// a frame; for a chain of 6 and 3 more, 21 and 296.
struct ChainCase {
    const char* chain;
    std::int64_t svf_clocks;
};
constexpr std::int64_t svf_clocks(std::int64_t ir, std::int64_t dr)
{
    return 1 + (3 + dr + 3) + (4 + ir + 1 + 1) + 11 * (3 + dr + 1) + 10;
}
const ChainCase CHAIN_CASES[] = {
    {"T", svf_clocks(12, 294)},
    {"T,6,3", svf_clocks(21, 296)},
    {"6,T,3", svf_clocks(21, 296)},
    {"6,3,T", svf_clocks(21, 296)},
    {"8,T", svf_clocks(20, 295)},
    {"T,8", svf_clocks(20, 295)},
    {"8,T,5", svf_clocks(25, 296)},
    {"8,8,8,8,8,8,8,8,T", svf_clocks(76, 302)},
};
static_assert(svf_clocks(12, 294) == 3607, "the target alone");

TEST(ExportPlayers, OpenOcdGivesTheTargetTheRecordingsLoadsAnywhereOnAChain)
{
    SKIP_WITHOUT("openocd");
    const std::vector<std::string> expected = recording_loads(*blink().image);
    ASSERT_EQ(expected.size(), 14u);
    for (const Kind kind : {Kind::Svf, Kind::Xsvf})
        for (const ChainCase& c : CHAIN_CASES) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " --chain " + c.chain);
            const ExportOptions options = options_for(c.chain, true);
            const Played played = play_export(kind, options);
            expect_passed(played.run);
            expect_loads(played, options.chain, expected);
            const std::vector<TapLoad>& target = played.loads[static_cast<std::size_t>(options.chain.target)];
            if (kind == Kind::Svf && target.size() >= expected.size())
                EXPECT_EQ(target.back().edge - target[target.size() - expected.size()].edge, c.svf_clocks);
        }
}

// The largest recording, 452 scans, with the target between two devices,
// alone, and with IDCODEs named (16 devices before it: in process, in
// player_model_test.cpp).
TEST(ExportPlayers, OpenOcdPlaysTheFullImage)
{
    SKIP_WITHOUT("openocd");
    const std::vector<std::string> expected = recording_loads(*full224().image);
    ASSERT_EQ(expected.size(), 452u);
    for (const char* chain : {"5,T,2", "8,T,5", "T", "8@0A00003F,T@xB0E513F,5"})
        for (const Kind kind : {Kind::Svf, Kind::Xsvf}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " --chain " + chain);
            const ExportOptions options = options_for(chain, true);
            const Played played = play_export(kind, options, -1, full224());
            expect_passed(played.run);
            expect_loads(played, options.chain, expected);
        }
}

// Exports made for one board, played on another (board_table.h): the
// player must stop on the export's own checks. OpenOCD's svf must stop
// before any device takes an instruction but all ones (but where the board
// has the list's shape and no IDCODE is named) and before the target takes
// a frame; its xsvf takes what the table says.
TEST(ExportPlayers, OpenOcdStopsOnAWrongBoardBeforeAnInstructionButBypass)
{
    SKIP_WITHOUT("openocd");
    for (const WrongBoard& row : wrong_boards())
        for (const Kind kind : {Kind::Svf, Kind::Xsvf}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " made for " + row.made_for + ", played on " +
                         row.board.chain_text + ", a target register of " +
                         std::to_string(row.board.boundary_length) + " bits, TDO stuck at " +
                         std::to_string(row.board.tdo_stuck));
            const Played played = play_bytes(kind, exported(kind, options_for(row.made_for, true), blink()),
                                             devices_of(row.board), row.board.tdo_stuck);
            expect_check_failed(kind, played.run);
            const std::vector<std::string> instructions = instructions_but_bypass(played.loads);
            if (kind == Kind::Xsvf) EXPECT_EQ(!instructions.empty(), row.xsvf_instructions);
            else EXPECT_EQ(instructions, svf_instructions(row));
            EXPECT_EQ(target_frames(played), kind == Kind::Svf ? 0 : row.xsvf_frames);
        }
}

// A board whose IDCODEs are the ones the export names (any version digit
// where it says x; @- where a device has none) takes exactly the
// recording's loads, on either player.
TEST(ExportPlayers, OpenOcdPlaysTheNamedIdcodesBoard)
{
    SKIP_WITHOUT("openocd");
    const std::vector<std::string> expected = recording_loads(*blink().image);
    for (const RightBoard& row : named_right_boards())
        for (const Kind kind : {Kind::Svf, Kind::Xsvf}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " made for " + row.made_for + ", played on " + row.board);
            const ExportOptions options = options_for(row.made_for, true);
            const Played played = play_bytes(kind, exported(kind, options, blink()), devices_of(row.board));
            expect_passed(played.run);
            expect_loads(played, options.chain, expected);
        }
}

// Where a stopped play leaves the chain, as the guide tells it: OpenOCD's
// svf in Pause-DR, every device in BYPASS (a board of the list's shape
// stopped at the preamble frame: the target holding the recording's first
// instruction, the frame shifted but not updated); its xsvf in
// Run-Test/Idle, a stop at the IDCODE scan with every device's reset
// instruction. `jtag arp_init` in the same session resets every device
// through TMS and loads BYPASS into all of them.
TEST(ExportPlayers, OpenOcdLeavesAStoppedChainWhereTheGuideSays)
{
    SKIP_WITHOUT("openocd");
    const struct {
        Kind kind;
        const char* made_for;
        Board board;
        TapState state;
        std::vector<std::string> instructions;  // each device's last, from TDI; "reset": the one reset gives it
    } cases[] = {
        {Kind::Svf, "T", {"8,T", 286, -1}, TapState::PauseDR, {"11111111", "1111"}},
        {Kind::Svf, "T", {"T", 285, -1}, TapState::PauseDR, {"0001"}},
        {Kind::Svf, "T@1B0E513F", {"T@1B0E613F", 285, -1}, TapState::PauseDR, {"1111"}},
        {Kind::Xsvf, "T", {"8,T", 286, -1}, TapState::RunTestIdle, {"11111111", "1111"}},
        {Kind::Xsvf, "T", {"T", 285, -1}, TapState::RunTestIdle, {"0001"}},
        {Kind::Xsvf, "8,T@1B0E513F", {"8,T@1B0E613F", 286, -1}, TapState::RunTestIdle, {"reset", "reset"}},
    };
    for (const auto& c : cases)
        for (const bool reset : {false, true}) {
            SCOPED_TRACE(std::string(kind_name(c.kind)) + " made for " + c.made_for + ", played on " +
                         c.board.chain_text + (reset ? ", then jtag arp_init" : ""));
            const Played played =
                play_bytes(c.kind, exported(c.kind, options_for(c.made_for, true), blink()), devices_of(c.board), -1,
                           reset ? std::vector<std::string>{"jtag arp_init"} : std::vector<std::string>{});
            if (reset) EXPECT_EQ(played.run.status, 0) << played.run.err;
            else expect_check_failed(c.kind, played.run);
            ASSERT_EQ(played.states.size(), c.instructions.size());
            for (std::size_t d = 0; d < played.states.size(); ++d) {
                SCOPED_TRACE("device " + std::to_string(d + 1));
                EXPECT_EQ(played.states[d], reset ? TapState::RunTestIdle : c.state);
                std::string last = "reset";
                for (const TapLoad& load : played.loads[d])
                    if (load.instruction) last = load.levels;
                if (played.reset_instruction[d]) last = "reset";
                const std::string bypass(last.size(), '1');
                EXPECT_EQ(last, reset ? bypass : c.instructions[d]);
            }
        }
}

// Without the checks the same player runs a dead board through, and the
// loads are still the recording's.
TEST(ExportPlayers, OpenOcdPlaysAnyBoardThroughWithoutTheChecks)
{
    SKIP_WITHOUT("openocd");
    const std::vector<std::string> expected = recording_loads(*blink().image);
    for (const Kind kind : {Kind::Svf, Kind::Xsvf})
        for (const char* chain_text : {"T", "6,T,3"}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + " --chain " + chain_text);
            const ExportOptions unchecked = options_for(chain_text, false);
            const Played played = play_export(kind, unchecked, 0);
            EXPECT_EQ(played.run.status, 0) << played.run.err;  // its look at the dead chain reports errors
            expect_loads(played, unchecked.chain, expected);
        }
}

// XSDR compares TDO with the levels of the last XSDRTDO under the XTDOMASK
// in force, as the XSVF format defines it: what the checked XSVF relies on.
// Hand-made files for the target alone: its boundary register selected,
// the 8 check levels (0x35) shifted ahead of 286 zeros and expected back at
// bits 286-293, then an XSDR with the same levels, with one level changed,
// and with one level changed after a mask of zeros.
TEST(ExportPlayers, OpenOcdComparesXsdrWithTheLastXsdrtdosLevels)
{
    SKIP_WITHOUT("openocd");
    const std::string open = "12 00 12 01 07 00 04 00000000 02 04 08 08 00000126 01 " + hex_with_zeros("3FC", 71) +
                             " 09 " + hex_with_zeros("", 72) + "35 " + hex_with_zeros("0D4", 71);
    const std::string no_mask = " 01 " + hex_with_zeros("", 74);
    const std::string close = " 12 00 00";
    const struct {
        const char* what;
        std::string file;
        bool passes;
    } cases[] = {
        {"the same levels", open + " 03 " + hex_with_zeros("", 72) + "35" + close, true},
        {"a level changed", open + " 03 " + hex_with_zeros("", 72) + "34" + close, false},
        {"a level changed, nothing masked in", open + no_mask + " 03 " + hex_with_zeros("", 72) + "34" + close, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = play_bytes(Kind::Xsvf, bytes_of_hex(c.file), {{4, true}});
        if (c.passes) expect_passed(played.run);
        else expect_check_failed(Kind::Xsvf, played.run);
    }
}

// remote_bitbang has no speed to set, and OpenOCD says so as an error, but
// it takes the FREQUENCY command and plays on.
TEST(ExportPlayers, OpenOcdTakesTheSvfsFrequency)
{
    SKIP_WITHOUT("openocd");
    const std::string svf = exported(Kind::Svf, options_for("T", true, 1000000), blink());
    const Played played = play_bytes(Kind::Svf, svf, {{4, true}});
    EXPECT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_NE(played.run.err.find("FREQUENCY 1000000 HZ;"), std::string::npos) << played.run.err;
    EXPECT_NE(played.run.err.find("svf file programmed successfully"), std::string::npos) << played.run.err;
    expect_loads(played, target_alone(), recording_loads(*blink().image));
}

// ---- VCD through sigrok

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
    SKIP_WITHOUT("sigrok-cli");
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
    SKIP_WITHOUT("sigrok-cli");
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

}  // namespace
