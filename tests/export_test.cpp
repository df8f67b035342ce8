// quorin-inspect's exports played by real players: SVF and XSVF through
// OpenOCD's remote_bitbang adapter into the test TAP server, VCD decoded by
// sigrok.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

#include "tap_server.h"
#include "test_support.h"

namespace {

// (Moved from inspect_test.cpp; rework against the export units.)
// The scans a recording holds, as SVF writes their values.
std::vector<std::string> scan_values(const std::string& svf)
{
    std::vector<std::string> values;
    std::istringstream lines(svf);
    std::string line;
    const std::regex scan(R"(^S(IR|DR) (\d+) TDI \(([0-9A-F]+)\);$)");
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, scan)) values.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
    return values;
}

// CI sets QUORIN_REQUIRE_PLAYERS, so that a missing player fails there.
bool player_missing(const std::string& program)
{
    if (on_path(program)) return false;
    if (std::getenv("QUORIN_REQUIRE_PLAYERS") != nullptr) ADD_FAILURE() << program << " is not installed";
    return true;
}

// A scan as SVF gives it, worked out here rather than by the SVF writer.
std::string hex_of(const TapScan& scan)
{
    std::string hex((scan.levels.size() + 3) / 4, '0');
    for (std::size_t d = 0; d < hex.size(); ++d) {
        int nibble = 0;
        for (std::size_t b = 0; b < 4 && 4 * d + b < scan.levels.size(); ++b)
            if (scan.levels[4 * d + b] == '1') nibble |= 1 << b;
        hex[hex.size() - 1 - d] = "0123456789ABCDEF"[nibble];
    }
    return std::string(scan.instruction ? "IR " : "DR ") + std::to_string(scan.levels.size()) + " " + hex;
}

// The scans of prog.s0: its records read by the tests' own reader, replayed
// through the TAP controller.
std::vector<std::string> recording_scans(const Recorded& recorded)
{
    auto image = std::make_unique<ClockImage>();
    std::string why;
    EXPECT_TRUE(read_srecord_image(read_file(recorded.dir.file("prog.s0")), *image, why)) << why;
    std::vector<std::string> scans;
    for (const TapScan& scan : walk_recording(*image).scans) scans.push_back(hex_of(scan));
    return scans;
}

TEST(Inspect, SvfCarriesTheRecordingsScans)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    ASSERT_EQ(inspect(recorded.dir.path, {"--svf", "prog.svf", "prog.s0"}).status, 0);
    const std::string svf = read_file(recorded.dir.file("prog.svf"));
    const std::vector<std::string> values = scan_values(svf);
    ASSERT_EQ(values.size(), 14u);
    EXPECT_EQ(values, recording_scans(recorded));
    EXPECT_EQ(values[0], "IR 4 8");  // 0001, first shifted lowest
    EXPECT_EQ(values[2], "IR 4 C");
    EXPECT_NE(svf.find("ENDIR IDLE;\nENDDR IDLE;\nSTATE RESET;\n"), std::string::npos);
    EXPECT_EQ(svf.substr(svf.size() - 13), "STATE RESET;\n");
}

TEST(Inspect, OpenOcdPlaysTheSvfIntoATap)
{
    if (player_missing("openocd")) GTEST_SKIP() << "openocd is not installed";
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    ASSERT_EQ(inspect(recorded.dir.path, {"--svf", "prog.svf", "prog.s0"}).status, 0);
    const std::vector<std::string> expected = recording_scans(recorded);

    TapServer server;
    ASSERT_TRUE(start_tap_server(server));
    char idcode[16];
    std::snprintf(idcode, sizeof idcode, "0x%08X", TAP_SERVER_IDCODE);
    const RunResult run = run_program(
        recorded.dir.path,
        {"openocd", "-c", "adapter driver remote_bitbang", "-c", "remote_bitbang host 127.0.0.1", "-c",
         "remote_bitbang port " + std::to_string(server.port), "-c", "transport select jtag", "-c",
         std::string("jtag newtap quorin tap -irlen 4 -expected-id ") + idcode, "-c", "init", "-c",
         "svf -tap quorin.tap prog.svf", "-c", "shutdown"});
    stop_tap_server(server);
    ASSERT_EQ(run.status, 0) << run.err;

    // OpenOCD's own scans of the chain come first; the SVF's follow in order.
    ASSERT_GT(server.scans.size(), expected.size()) << run.err;
    std::vector<std::string> played;
    for (std::size_t i = server.scans.size() - expected.size(); i < server.scans.size(); ++i)
        played.push_back(hex_of(server.scans[i]));
    EXPECT_EQ(played, expected);
}

TEST(Inspect, SigrokDecodesTheVcd)
{
    if (player_missing("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    ASSERT_EQ(inspect(recorded.dir.path, {"--vcd", "prog.vcd", "prog.s0"}).status, 0);
    const std::vector<std::string> expected = recording_scans(recorded);

    const RunResult run = run_program(recorded.dir.path, {"sigrok-cli", "-I", "vcd", "-i", "prog.vcd", "-P",
                                                          "jtag:tdi=tdi:tdo=tdi:tck=tck:tms=tms", "-A",
                                                          "jtag=bitstrings-tdi"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> decoded;
    std::istringstream lines(run.out);
    std::string line;
    const std::regex scan(R"(^jtag-1: (IR|DR) TDI: [01]+ \(0x([0-9a-f]+)\), (\d+) bits$)");
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, scan)) {
            std::string hex = match[2].str();
            for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            decoded.push_back(match[1].str() + " " + match[3].str() + " " + hex);
        }
    EXPECT_EQ(decoded, expected);
}

} // namespace
