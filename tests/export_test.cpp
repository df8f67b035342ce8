// quorin-inspect's exports checked in process, on every platform: a small
// recording's whole SVF and XSVF byte for byte, the padding for devices on
// either side of the target, the XSVF's command stream, the VCD's head and
// tail, the playing times, and the option values. Every expectation is
// worked out here from the formats, never taken from the exporters; the
// frames it uses are held to the scans the TAP walk finds in the image
// (TheFramesAreTheRecordingsOwn). The players themselves are in
// export_players_test.cpp.
#include <gtest/gtest.h>

#include "export_support.h"
#include "inspect_support.h"
#include "options.h"
#include "player_clocks.h"
#include "scan_vector.h"
#include "test_support.h"
#include "svf_export.h"
#include "timing.h"
#include "vcd_export.h"
#include "xsvf_export.h"

namespace {

// ---- A small recording, worked out by hand

// The frames of the one-word recording as an SVF writes them (the first
// shifted level is bit 0 of the last digit, as sigrok's JTAG decoder prints
// them too): the preamble, setup and closing frames carry the word with the
// strobe off, the strobe frame with it on.
const std::string FRAME = "3F7F575D5F75777D7FD5D7DDDFF5AAAAFFFFFFFFFFFFFFFFFFFFFFFFFBDFEFBFFFFFE03F";
const std::string STROBE = "3F77575D5F75777D7FD5D7DDDFF5AAAAFFFFFFFFFFFFFFFFFFFFFFFFFBDFEFBFFFFFE02F";
// In recording order; the second instruction comes after the first.
const std::string FRAMES[] = {FRAME, FRAME, STROBE, FRAME};

// The check levels 0x35 as shifted: 1,0,1,0,1,1,0,0.
const std::string CHECK = "10101100";

// OpenOCD's svf compares what its queued scans read right after the 512th
// scan since it last did: after the proofs (the data proof ending in
// Pause-DR), 1-bit data scans from Pause-DR to Pause-DR, which capture and
// update nothing, make the scans before the first instruction 512, then the
// data scans end in Run-Test/Idle again.
const std::string PAD_NOTE = "! 1-bit scans that load nothing, so that the checks above decide before the first "
                             "instruction\n";
std::string svf_pads(int proofs)
{
    std::string pads = PAD_NOTE;
    for (int k = proofs; k < 512; ++k) pads += "SDR 1 TDI (0);\n";
    return pads + "ENDDR IDLE;\n";
}

// The proofs that open every checked SVF, with every device put in BYPASS:
// an instruction scan of the check levels and 255 ones (263 bits, TDI
// 7F..F35), expecting each instruction register's capture and the check
// levels after the chain's instruction bits, then a data scan of the check
// levels through one bypass bit a device, expecting 0 from each and the
// check levels after them.
std::string svf_proofs(const std::string& ir_tdo, const std::string& ir_mask, const std::string& dr)
{
    return "SIR 263 TDI (7" + std::string(63, 'F') + "35) TDO (" + ir_tdo + ") MASK (" + ir_mask + ");\n" +
           "ENDDR DRPAUSE;\n" + dr + svf_pads(2);
}

// Where the checks decide: the preamble frame ends in Pause-DR, and TRST
// ABSENT makes the player compare before that frame is updated.
const std::string HOLD = "ENDDR DRPAUSE;\n";
const std::string DECIDE = "! the checks so far decide here, before the target takes a frame\nTRST ABSENT;\nENDDR IDLE;\n";

// The SVF of the one-word recording. Target alone, checked: the target's
// capture at clock 0-1 (1, 0), the check levels at 4-11 (TDO 0x351, MASK
// 0xFF3); the bypass bit's 0 at clock 0 and the check levels at 1-8 (TDO
// 0x06A, MASK 0x1FF). Then 8 check levels ahead of every scan, in the
// header. An instruction scan is then 12 bits: TDO gives the target's
// capture (1, 0 checked) at clocks 0-3 and the check levels at 4-11, so HIR
// holds the capture and the first four (TDO 0101 0001) and SIR the last
// four (0011). A data scan is 294 bits, the check levels back at clocks
// 286-293: the top 8 of the SDR's 286 (0x35 << 278).
std::string svf_alone_checked()
{
    std::string svf = "! prog.s0 as written by quorin-inspect\n"
                      "ENDIR IDLE;\nENDDR IDLE;\n"
                      "STATE RESET;\nSTATE IDLE;\n";
    svf += svf_proofs(hex_with_zeros("", 63) + "351", hex_with_zeros("", 63) + "FF3",
                      "SDR 9 TDI (035) TDO (06A) MASK (1FF);\n");
    svf += "HIR 8 TDI (35) TDO (51) MASK (F3);\n"
           "HDR 8 TDI (35);\n";
    const std::string check = ") TDO (" + hex_with_zeros("0D4", 69) + ") MASK (" + hex_with_zeros("3FC", 69) + ");\n";
    svf += "SIR 4 TDI (8) TDO (3) MASK (F);\n";
    svf += HOLD + "SDR 286 TDI (" + FRAMES[0] + check + DECIDE;
    svf += "SIR 4 TDI (C) TDO (3) MASK (F);\n";
    for (int f = 1; f < 4; ++f) svf += "SDR 286 TDI (" + FRAMES[f] + check;
    return svf + "STATE RESET;\n";
}

std::string svf_alone_unchecked()
{
    std::string svf = "! prog.s0 as written by quorin-inspect\n"
                      "ENDIR IDLE;\nENDDR IDLE;\n"
                      "STATE RESET;\nSTATE IDLE;\n"
                      "SIR 4 TDI (8);\n";
    svf += "SDR 286 TDI (" + FRAMES[0] + ");\n";
    svf += "SIR 4 TDI (C);\n";
    for (int f = 1; f < 4; ++f) svf += "SDR 286 TDI (" + FRAMES[f] + ");\n";
    return svf + "STATE RESET;\n";
}

// --chain 3,T,2, checked: a device of 2 instruction bits between the target
// and TDO, one of 3 between TDI and the target. An instruction scan is 8
// check levels, 11 (BYPASS of the 2-bit device), the instruction, 111: 17
// bits. TDO gives the captures at clocks 0-1, 2-5 and 6-8 (1, 0 checked at
// 0-1, 2-3, 6-7) and the check levels at 9-16. HIR takes clocks 0-9 (TDI
// 11 0011 0101; TDO 1 at 0, 2, 6, 9; checked 0-3, 6-7, 9), SIR 10-13 (the
// check levels 0,1,0,1), TIR 14-16 (1,0,0). A data scan is 8 check levels,
// a bypass bit, the frame, a bypass bit: 296 bits, the check levels back at
// 288-295, seven in the SDR's top bits (0x35 << 279) and the last, 0, in TDR.
//
// Its proofs: the captures at clocks 0-1, 2-5 and 6-8 (1 at 0, 2, 6; 0 at
// 1, 3, 7) and the check levels at 9-16 (TDO 0x6A45, MASK 0x1FECF); three
// bypass bits, 0, at clocks 0-2 and the check levels at 3-10 (TDO 0x1A8,
// MASK 0x7FF).
std::string svf_chain_checked()
{
    std::string svf = "! prog.s0 as written by quorin-inspect\n"
                      "ENDIR IDLE;\nENDDR IDLE;\n"
                      "STATE RESET;\nSTATE IDLE;\n";
    svf += svf_proofs(hex_with_zeros("", 62) + "6A45", hex_with_zeros("", 61) + "1FECF",
                      "SDR 11 TDI (035) TDO (1A8) MASK (7FF);\n");
    svf += "HIR 10 TDI (335) TDO (245) MASK (2CF);\n"
           "TIR 3 TDI (7) TDO (1) MASK (7);\n"
           "HDR 9 TDI (035);\n"
           "TDR 1 TDI (0) TDO (0) MASK (1);\n";
    const std::string check = ") TDO (" + hex_with_zeros("1A8", 69) + ") MASK (" + hex_with_zeros("3F8", 69) + ");\n";
    svf += "SIR 4 TDI (8) TDO (A) MASK (F);\n";
    svf += HOLD + "SDR 286 TDI (" + FRAMES[0] + check + DECIDE;
    svf += "SIR 4 TDI (C) TDO (A) MASK (F);\n";
    for (int f = 1; f < 4; ++f) svf += "SDR 286 TDI (" + FRAMES[f] + check;
    return svf + "STATE RESET;\n";
}

// The XSVF of the one-word recording, as hex. Its opening (XSTATE
// Test-Logic-Reset, XSTATE Run-Test/Idle, XREPEAT 0, XRUNTEST 0) and close
// (XSTATE Test-Logic-Reset, XCOMPLETE) are the same for every chain.
const std::string XSVF_OPEN = "12 00 12 01 07 00 04 00000000 ";
const std::string XSVF_CLOSE = "12 00 00";

// Checked, every XSVF first puts every device in BYPASS (XSIR of 255 ones:
// 32 bytes, 7F then FF) and counts the devices: the check levels through
// one bypass bit a device, each expected 0, and the check levels after them.
std::string xsvf_proofs(const std::string& size, const std::string& mask, const std::string& tdi,
                        const std::string& tdo)
{
    return "02 FF 7F" + std::string(62, 'F') + " 08 " + size + " 01 " + mask + " 09 " + tdi + " " + tdo + " ";
}

// Target alone, checked: the proofs (XSDRSIZE 9, mask 0x1FF, TDI 0x035,
// TDO 0x06A); XSIR 4 0001 (08); XSDRSIZE 294 (0x126); the XTDOMASK over the
// check levels at bits 286-293 (0xFF << 286, 37 bytes); the first data scan
// an XSDRTDO, TDI the frame after the check levels (frame << 8 | 0x35), TDO
// the check levels back (0x35 << 286); the second instruction (0011: 0C);
// the other frames XSDR with the same TDI layout, compared with the
// XSDRTDO's levels.
std::string xsvf_alone_checked()
{
    std::string hex = XSVF_OPEN + xsvf_proofs("00000009", "01FF", "0035", "006A");
    hex += "02 04 08 " + std::string("08 00000126 ") + "01 " + hex_with_zeros("3FC", 71) + " ";
    hex += "09 " + FRAMES[0] + "35 " + hex_with_zeros("0D4", 71) + " ";
    hex += "02 04 0C ";
    for (int f = 1; f < 4; ++f) hex += "03 " + FRAMES[f] + "35 ";
    return bytes_of_hex(hex + XSVF_CLOSE);
}

std::string xsvf_alone_unchecked()
{
    std::string hex = XSVF_OPEN + "02 04 08 " + "08 0000011E " + "01 " + std::string(72, '0') + " ";
    hex += "03 " + FRAMES[0] + " 02 04 0C ";
    for (int f = 1; f < 4; ++f) hex += "03 " + FRAMES[f] + " ";
    return bytes_of_hex(hex + XSVF_CLOSE);
}

// --chain 3,T,2, checked: the proofs (11 bits: three bypass bits, 0, then
// the check levels back: TDO 0x1A8); every scan padded. XSIR 9: 11, the instruction,
// 111 (0001: 1E3, 0011: 1F3); XSDRSIZE 296 (0x128); the check levels back
// at bits 288-295.
std::string xsvf_chain_checked()
{
    const auto tdi = [](const std::string& frame) {
        return hex_of_levels(CHECK + "0" + levels_of_hex(frame, 286) + "0");
    };
    std::string hex = XSVF_OPEN + xsvf_proofs("0000000B", "07FF", "0035", "01A8");
    hex += "02 09 01E3 " + std::string("08 00000128 ") + "01 " + hex_with_zeros("FF", 72) + " ";
    hex += "09 " + tdi(FRAMES[0]) + " " + hex_with_zeros("35", 72) + " ";
    hex += "02 09 01F3 ";
    for (int f = 1; f < 4; ++f) hex += "03 " + tdi(FRAMES[f]) + " ";
    return bytes_of_hex(hex + XSVF_CLOSE);
}

// `svf` with the FREQUENCY line after its opening comment.
std::string with_frequency(const std::string& svf, const std::string& line)
{
    const std::size_t comment = svf.find('\n') + 1;
    return svf.substr(0, comment) + line + svf.substr(comment);
}

// A run of levels appended at any offset lands whole and alone, whatever
// words it spans: runs of a word's length and of several words included.
TEST(ScanVectorLevels, AnyRunAtAnyOffsetLandsWholeAndAlone)
{
    std::uint64_t ones[16];
    for (std::uint64_t& word : ones) word = ~std::uint64_t{0};
    for (const std::int32_t offset : {0, 1, 63, 64, 65})
        for (const std::int32_t count : {1, 63, 64, 65, 128, 255, 256, 996}) {
            SCOPED_TRACE(std::to_string(count) + " levels after " + std::to_string(offset));
            ScanVector scan{};
            scan.length = offset;
            append_levels(scan, ones, count);
            EXPECT_EQ(scan.length, offset + count);
            int wrong = 0;
            for (std::int32_t k = 0; k < 64 * SCAN_VECTOR_WORDS; ++k) {
                const bool level = (scan.tdi[static_cast<std::size_t>(k / 64)] >> (k % 64) & 1) != 0;
                if (level != (k >= offset && k < offset + count)) ++wrong;
            }
            EXPECT_EQ(wrong, 0);
        }
}

// A slice of any length from any offset is those levels alone, in TDI,
// TDO and MASK alike: every length of a scan from 0 to what is left of it,
// so that a slice whose last word holds only a few levels keeps them.
TEST(ScanVectorLevels, ASliceIsItsLevelsAlone)
{
    ScanVector whole{};
    whole.length = SCAN_VECTOR_BITS;
    for (std::size_t w = 0; w + 1 < whole.tdi.size(); ++w) {  // the last word stays 0: nothing beyond the length
        whole.tdi[w] = 0x9E3779B97F4A7C15u * (w + 1);
        whole.tdo[w] = ~whole.tdi[w];
        whole.mask[w] = whole.tdi[w] ^ (whole.tdi[w] >> 7);
    }
    auto level = [](const std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits, std::int32_t k) {
        return (bits[static_cast<std::size_t>(k / 64)] >> (k % 64) & 1) != 0;
    };
    for (const std::int32_t from : {0, 1, 63, 64, 200}) {
        int wrong = 0;
        for (std::int32_t length = 0; from + length <= SCAN_VECTOR_BITS; ++length) {
            const ScanVector slice = scan_slice(whole, from, length);
            wrong += slice.length != length;
            for (std::int32_t k = 0; k < 64 * SCAN_VECTOR_WORDS; ++k) {
                const bool inside = k < length;
                wrong += level(slice.tdi, k) != (inside && level(whole.tdi, from + k));
                wrong += level(slice.tdo, k) != (inside && level(whole.tdo, from + k));
                wrong += level(slice.mask, k) != (inside && level(whole.mask, from + k));
            }
        }
        EXPECT_EQ(wrong, 0) << "from " << from;
    }
}

TEST(ExportGolden, TheFramesAreTheRecordingsOwn)
{
    const std::vector<std::string> loads = recording_loads(*one_word().image);
    ASSERT_EQ(loads.size(), 6u);
    EXPECT_EQ(loads[0], "IR 0001");
    EXPECT_EQ(loads[2], "IR 0011");
    const int frame_scans[] = {1, 3, 4, 5};
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(loads[static_cast<std::size_t>(frame_scans[f])], "BOUNDARY " + levels_of_hex(FRAMES[f], 286));
}

TEST(ExportGolden, SvfOfASmallRecordingByteForByte)
{
    EXPECT_EQ(exported(Kind::Svf, options_for("T", true), one_word()), svf_alone_checked());
    EXPECT_EQ(exported(Kind::Svf, options_for("T", false), one_word()), svf_alone_unchecked());
    EXPECT_EQ(exported(Kind::Svf, options_for("3,T,2", true), one_word()), svf_chain_checked());
}

TEST(ExportGolden, XsvfOfASmallRecordingByteForByte)
{
    EXPECT_EQ(exported(Kind::Xsvf, options_for("T", true), one_word()), xsvf_alone_checked());
    EXPECT_EQ(exported(Kind::Xsvf, options_for("T", false), one_word()), xsvf_alone_unchecked());
    EXPECT_EQ(exported(Kind::Xsvf, options_for("3,T,2", true), one_word()), xsvf_chain_checked());
}

// IDCODEs named in --chain are checked right after reset, before the
// proofs, in one data scan: the check levels, then 0 through 32 bits a
// device with an IDCODE and 1 (BYPASS) a device without, expecting from the
// device nearest TDO on the named digits (not those under x), 0 from a
// device named @-, nothing from one not named, and the check levels after
// them. The SVF says at the scan which device must answer what, and the
// scans before the first instruction stay 512. The target alone,
// T@xBA00477: 40 bits, the IDCODE at 0-31 (0x0BA00477 under 0x0FFFFFFF),
// the check levels at 32-39. 3@-,T@1B0E513F,2: the 2-bit device's IDCODE at
// 0-31, not compared, the target's at 32-63, the 3-bit device's BYPASS bit
// at 64, the check levels at 65-72: 73 bits.
TEST(ExportGolden, TheNamedIdcodesAreCheckedFirst)
{
    const std::string note = "! after reset, before any instruction: device ";
    const struct {
        const char* chain;
        std::string svf_base;
        std::string xsvf_base;
        std::string notes;
        std::string sdr;
        std::string xsvf_scan;
    } cases[] = {
        {"T@xBA00477", svf_alone_checked(), xsvf_alone_checked(),
         note + "1 (the target) must answer IDCODE xBA00477\n", "SDR 40 TDI (0000000035) TDO (350BA00477) MASK (FF0FFFFFFF);\n",
         "08 00000028 01 FF0FFFFFFF 09 0000000035 350BA00477"},
        {"3@-,T@1B0E513F,2", svf_chain_checked(), xsvf_chain_checked(),
         note + "1 has no IDCODE (BYPASS after reset)\n" + note + "2 (the target) must answer IDCODE 1B0E513F\n",
         "SDR 73 TDI (0000000000000000035) TDO (06A1B0E513F00000000) MASK (1FFFFFFFFFF00000000);\n",
         "08 00000049 01 01FFFFFFFFFF00000000 09 00000000000000000035 006A1B0E513F00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain);
        std::string svf = c.svf_base;
        const std::string idle = "STATE IDLE;\n";
        svf.insert(svf.find(idle) + idle.size(), c.notes + c.sdr);
        const std::string pad = "SDR 1 TDI (0);\n";
        svf.erase(svf.find(pad), pad.size());
        EXPECT_EQ(exported(Kind::Svf, options_for(c.chain, true), one_word()), svf);
        std::string xsvf = c.xsvf_base;
        xsvf.insert(bytes_of_hex(XSVF_OPEN).size(), bytes_of_hex(c.xsvf_scan));
        EXPECT_EQ(exported(Kind::Xsvf, options_for(c.chain, true), one_word()), xsvf);
        // Without the checks nothing is compared, the IDCODEs neither.
        const std::string plain = std::string(c.chain).find(',') == std::string::npos ? "T" : "3,T,2";
        EXPECT_EQ(exported(Kind::Svf, options_for(c.chain, false), one_word()),
                  exported(Kind::Svf, options_for(plain, false), one_word()));
        EXPECT_EQ(exported(Kind::Xsvf, options_for(c.chain, false), one_word()),
                  exported(Kind::Xsvf, options_for(plain, false), one_word()));
    }
}

// Levels past a scan's length, which a recording never holds, would still
// never reach a file.
TEST(ExportGolden, OnlyAScansOwnLevelsReachTheFile)
{
    Sample dirty;
    *dirty.recording = *one_word().recording;
    for (int i = 0; i < dirty.recording->scan_count; ++i) {
        RecordedScan& scan = dirty.recording->scans[static_cast<std::size_t>(i)];
        for (std::int32_t k = scan.length; k < 64 * static_cast<std::int32_t>(scan.levels.size()); ++k)
            scan.levels[static_cast<std::size_t>(k / 64)] |= std::uint64_t{1} << (k % 64);
    }
    EXPECT_EQ(exported(Kind::Svf, options_for("T", true), dirty), svf_alone_checked());
    EXPECT_EQ(exported(Kind::Svf, options_for("3,T,2", true), dirty), svf_chain_checked());
    EXPECT_EQ(exported(Kind::Xsvf, options_for("T", true), dirty), xsvf_alone_checked());
    EXPECT_EQ(exported(Kind::Xsvf, options_for("3,T,2", true), dirty), xsvf_chain_checked());

    // Nor do the entries of a chain past its devices.
    ExportOptions junk = options_for("T", true, 1000000);
    for (std::size_t d = 1; d < junk.chain.ir_lengths.size(); ++d) junk.chain.ir_lengths[d] = 9;
    EXPECT_EQ(exported(Kind::Xsvf, junk, one_word()), xsvf_alone_checked());
    OutBuffer out;
    put_tck_timing(out, *one_word().recording, junk);
    // 11 reset and idle clocks, the proofs (255 + 6 and 9 + 5), 2 * (4 + 6)
    // instruction clocks, 4 * (286 + 8 + 5) data clocks.
    const std::string last = "at TCK 1 MHz: the XSVF takes 1.502 ms (1502 clocks)\n";
    ASSERT_GE(out.size, last.size());
    EXPECT_EQ(std::string(out.data, out.size).substr(out.size - last.size()), last);
    release(out);
}

// The SVF names its source in its opening comment, every control character
// as '?', so that no name can end the comment and be read as commands.
TEST(ExportGolden, SvfNamesItsSourceInAComment)
{
    const std::string body = svf_alone_unchecked().substr(svf_alone_unchecked().find('\n') + 1);
    const std::pair<std::string, std::string> cases[] = {
        {"prog.s0", "! prog.s0 as written by quorin-inspect\n"},
        {"my prog.s0", "! my prog.s0 as written by quorin-inspect\n"},
        {"a\nSTATE RESET;\tb\x7F\x01~.s0", "! a?STATE RESET;?b??~.s0 as written by quorin-inspect\n"},
        {"", "!  as written by quorin-inspect\n"},
    };
    for (const auto& [name, comment] : cases) {
        OutBuffer out;
        write_svf(*one_word().recording, name.c_str(), options_for("T", false), out);
        const std::string svf(out.data, out.size);
        release(out);
        EXPECT_EQ(svf, comment + body);
    }
}

// Padding from the chain alone, for a device on either side and more than
// one, unchecked: BYPASS (all ones) in HIR/TIR, nearest TDO first; a bypass
// bit, 0, in HDR/TDR. Checked, each device's capture bits are expected
// (1, 0; a 1-bit register: 1) and the check levels lead the header.
TEST(ExportGolden, SvfPadsTheOtherDevicesOnEitherSide)
{
    struct Case {
        const char* chain;
        bool check;
        const char* lines;  // the headers and trailers, and checked, the first SIR
    };
    const Case cases[] = {
        {"T,5", false, "HIR 5 TDI (1F);\nHDR 1 TDI (0);\n"},
        {"5,T", false, "TIR 5 TDI (1F);\nTDR 1 TDI (0);\n"},
        {"7,T,1,2", false, "HIR 3 TDI (7);\nTIR 7 TDI (7F);\nHDR 2 TDI (0);\nTDR 1 TDI (0);\n"},
        // Captures of the 2-bit device at clocks 0-1, of the 1-bit one at 2,
        // the target's at 3-6, the check levels at 7-14: HIR 0-10, SIR 11-14.
        {"T,1,2", true,
         "HIR 11 TDI (735) TDO (28D) MASK (79F);\nHDR 10 TDI (035);\nSIR 4 TDI (8) TDO (3) MASK (F);\n"},
        // The target's capture at 0-3, the 5-bit device's at 4-8, the check
        // levels at 9-16: HIR 0-7, SIR 8-11, TIR 12-16. A data scan's last
        // check level falls in TDR.
        {"5,T", true,
         "HIR 8 TDI (35) TDO (11) MASK (33);\nTIR 5 TDI (1F) TDO (06) MASK (1F);\nHDR 8 TDI (35);\n"
         "TDR 1 TDI (0) TDO (0) MASK (1);\nSIR 4 TDI (8) TDO (A) MASK (E);\n"},
        // Headers of 64 and 63 bits, a word and a word less: the 28-bit
        // device's capture at 0-1, the other's at 28-29 (27-28), the
        // target's at 56-57 (55-56), the first four check levels at 60-63
        // (59-62).
        {"T,28,28", true,
         "HIR 64 TDI (FFFFFFFFFFFFFF35) TDO (5100000010000001) MASK (F300000030000003);\nHDR 10 TDI (035);\n"
         "SIR 4 TDI (8) TDO (3) MASK (F);\n"},
        {"T,28,27", true,
         "HIR 63 TDI (7FFFFFFFFFFFFF35) TDO (2880000008000001) MASK (7980000018000003);\nHDR 10 TDI (035);\n"
         "SIR 4 TDI (8) TDO (3) MASK (F);\n"},
        // The target's capture at 0-3, the 8-bit device's at 4-11, the check
        // levels at 12-19: HIR 0-7, SIR 8-11, TIR 12-19. The SIR expects
        // nothing of its own, yet carries TDO so that the player compares
        // the header's and trailer's.
        {"8,T", true,
         "HIR 8 TDI (35) TDO (11) MASK (33);\nTIR 8 TDI (FF) TDO (35) MASK (FF);\nHDR 8 TDI (35);\n"
         "TDR 1 TDI (0) TDO (0) MASK (1);\nSIR 4 TDI (8) TDO (0) MASK (0);\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + (c.check ? "" : " --no-check"));
        const std::string svf = exported(Kind::Svf, options_for(c.chain, c.check), one_word());
        // Unchecked, before the reset; checked, after the two proofs that
        // follow it, which no header may pad.
        std::size_t from = svf.find("ENDDR IDLE;\n") + 12;
        std::size_t to = svf.find("STATE RESET;\n");
        if (c.check) {
            from = svf.find("SDR 1 TDI (0);\nENDDR IDLE;\n") + 27;
            to = svf.find('\n', svf.find("SIR 4 ")) + 1;
        }
        EXPECT_EQ(svf.substr(from, to - from), c.lines);
    }
}

// The longest instruction scan: the target nearest TDI and 31 devices of
// 32 bits, 1000 header bits. Each device's capture (1, 0) at its bits 0-1,
// the target's at 992-993 and the first check levels at 996-999. Its proof
// fills the chain's 996 bits with ones rather than 255, the captures at the
// same clocks and all the check levels at 996-1003.
TEST(ExportGolden, SvfPadsTheWidestChain)
{
    std::string chain = "T";
    std::string tdo = "51";
    std::string mask = "F3";
    std::string devices_tdo;
    std::string devices_mask;
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) {
        chain += ",32";
        devices_tdo += "00000001";
        devices_mask += "00000003";
    }
    const std::string svf = exported(Kind::Svf, options_for(chain, true), one_word());
    const std::string proof = "STATE IDLE;\nSIR 1004 TDI (" + std::string(249, 'F') + "35) TDO (351" + devices_tdo +
                              ") MASK (FF3" + devices_mask + ");\nENDDR DRPAUSE;\nSDR 40 TDI (0000000035) TDO (3500000000) MASK (FFFFFFFFFF);\n";
    EXPECT_NE(svf.find(proof), std::string::npos) << svf.substr(0, 1200);
    const std::string hir = "HIR 1000 TDI (" + std::string(248, 'F') + "35) TDO (51" + devices_tdo + ") MASK (F3" +
                            devices_mask + ");\n";
    const std::string headers = hir + "HDR 39 TDI (0000000035);\nSIR 4 TDI (8) TDO (3) MASK (F);\n";
    EXPECT_NE(svf.find(headers), std::string::npos) << svf.substr(0, 1200);
}

// The XSVF pads each instruction scan itself, checked or not: the devices
// nearest TDO first, all ones, then the instruction (0001, then 0011).
TEST(XsvfExport, PadsEveryInstructionScan)
{
    struct Case {
        const char* chain;
        const char* first;
        const char* second;
        std::size_t proof_value_bytes;  // 8 check levels and a bit a device
    };
    const Case cases[] = {
        {"T", "02 04 08", "02 04 0C", 2},
        {"3,T,2", "02 09 01E3", "02 09 01F3", 2},
        {"T,30,30", "02 40 8FFFFFFFFFFFFFFF", "02 40 CFFFFFFFFFFFFFFF", 2},  // 64 bits, a whole word
        {"T,28,28", "02 3C 08FFFFFFFFFFFFFF", "02 3C 0CFFFFFFFFFFFFFF", 2},
        {"32,32,32,32,32,32,32,T,27",  // 255 bits, the most an XSIR holds
         "02 FF 7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC7FFFFFF",
         "02 FF 7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE7FFFFFF", 3},
    };
    for (const Case& c : cases)
        for (const bool check : {true, false}) {
            SCOPED_TRACE(std::string(c.chain) + (check ? "" : " --no-check"));
            const std::string xsvf = exported(Kind::Xsvf, options_for(c.chain, check), one_word());
            const std::size_t first = xsvf.find(bytes_of_hex(c.first), 11);
            // After XSTATE, XSTATE, XREPEAT, XRUNTEST, and checked, the
            // proofs: XSIR of 255 ones (34 bytes), then XSDRSIZE (5),
            // XTDOMASK and XSDRTDO (2 and three values) of the check levels
            // through one bypass bit a device.
            const std::size_t proof_bytes = 34 + 5 + 2 + 3 * c.proof_value_bytes;
            EXPECT_EQ(first, check ? 11 + proof_bytes : 11u);
            EXPECT_NE(xsvf.find(bytes_of_hex(c.second), first), std::string::npos);
        }
}

// The longest value an XSVF carries: the IDCODE proof of a full chain,
// 32 IDCODEs and the check levels, 1032 bits in 129 bytes, twice in one
// XSDRTDO. Each device's IDCODE, nearest TDO first, at 32 bits apiece from
// the first level (bit 0 of the last byte), the check levels last.
TEST(XsvfExport, TheLongestValueIsAFullChainsIdcodes)
{
    std::string chain = "T@1BA00477";
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) chain += ",1@1BA00477";
    std::string idcodes;
    for (int d = 0; d < MAX_CHAIN_DEVICES; ++d) idcodes += "1BA00477";
    const std::string proof = "08 00000408 01 " + std::string(2 * 129, 'F') + " 09 " + std::string(2 * 128, '0') +
                              "35 35" + idcodes;
    const std::string xsvf = exported(Kind::Xsvf, options_for(chain, true), one_word());
    EXPECT_EQ(xsvf.find(bytes_of_hex(proof)), 11u);  // after XSTATE, XSTATE, XREPEAT, XRUNTEST
}

// The SVF's longest texts, each whole: the IDCODE scan of a full chain of
// IDCODE registers, 1032 bits in 258 hex digits a value (the check levels
// first in, last out, every level compared), and the note on a target that
// is the 32nd device and has no IDCODE.
TEST(ExportGolden, SvfWritesItsLongestTextsWhole)
{
    std::string idcoded = "T@1BA00477";
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) idcoded += ",1@1BA00477";
    std::string idcodes;
    for (int d = 0; d < MAX_CHAIN_DEVICES; ++d) idcodes += "1BA00477";
    const std::string sdr = "SDR 1032 TDI (" + std::string(256, '0') + "35) TDO (35" + idcodes + ") MASK (" +
                            std::string(258, 'F') + ");\n";
    const std::string svf = exported(Kind::Svf, options_for(idcoded, true), one_word());
    EXPECT_NE(svf.find("\n" + sdr), std::string::npos) << svf.substr(0, 3000);

    std::string last = "1";
    for (int d = 2; d < MAX_CHAIN_DEVICES; ++d) last += ",1";
    last += ",T@-";
    const std::string note =
        "\n! after reset, before any instruction: device 32 (the target) has no IDCODE (BYPASS after reset)\nSDR ";
    EXPECT_NE(exported(Kind::Svf, options_for(last, true), one_word()).find(note), std::string::npos);
}

// ---- The XSVF's command stream

// What a player that knows only the shared subset reads: the commands in
// order, each sized by the XSDRSIZE before it, and nothing after
// XCOMPLETE. Worked out here from the format, not from the writer.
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
    auto byte_at = [&bytes](std::size_t i) { return std::to_string(static_cast<std::uint8_t>(bytes.at(i))); };
    while (at < bytes.size()) {
        const auto code = static_cast<std::uint8_t>(bytes[at++]);
        switch (code) {
        case 0x00: commands.push_back("XCOMPLETE"); return at == bytes.size() ? commands : std::vector<std::string>{};
        case 0x01: commands.push_back("XTDOMASK"); at += bytes_of(size); break;
        case 0x02:
            commands.push_back("XSIR " + byte_at(at));
            at += 1 + bytes_of(static_cast<std::uint8_t>(bytes.at(at)));
            break;
        case 0x03: commands.push_back("XSDR"); at += bytes_of(size); break;
        case 0x04: commands.push_back("XRUNTEST " + std::to_string(u32_at(at))); at += 4; break;
        case 0x07: commands.push_back("XREPEAT " + byte_at(at)); ++at; break;
        case 0x08:
            size = u32_at(at);
            commands.push_back("XSDRSIZE " + std::to_string(size));
            at += 4;
            break;
        case 0x09: commands.push_back("XSDRTDO"); at += 2 * bytes_of(size); break;
        case 0x12: commands.push_back("XSTATE " + byte_at(at)); ++at; break;
        default: commands.push_back("outside the subset: " + std::to_string(code)); return commands;
        }
    }
    commands.push_back("no XCOMPLETE");
    return commands;
}

// blink: an instruction, the preamble frame, the second instruction, eleven
// frames. Checked, the first data scan of a length carries the expected
// levels and the rest are XSDR, compared with them.
TEST(XsvfExport, WritesTheExpectedLevelsOnceForTheDataScansOfALength)
{
    struct Case {
        const char* chain;
        bool check;
        const char* ir_scan;
        const char* dr_size;
        const char* first_dr_scan;
        const char* proof_size;  // checked: the check levels through a bypass bit a device
    };
    const Case cases[] = {
        {"T", true, "XSIR 4", "XSDRSIZE 294", "XSDRTDO", "XSDRSIZE 9"},  // 286 and the 8 check levels
        {"T", false, "XSIR 4", "XSDRSIZE 286", "XSDR", nullptr},
        {"6,T,3", true, "XSIR 13", "XSDRSIZE 296", "XSDRTDO", "XSDRSIZE 11"},
        {"6,T,3", false, "XSIR 13", "XSDRSIZE 288", "XSDR", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chain) + (c.check ? "" : " --no-check"));
        std::vector<std::string> expected = {"XSTATE 0", "XSTATE 1", "XREPEAT 0", "XRUNTEST 0"};
        if (c.check) expected.insert(expected.end(), {"XSIR 255", c.proof_size, "XTDOMASK", "XSDRTDO"});
        expected.insert(expected.end(), {c.ir_scan, c.dr_size, "XTDOMASK", c.first_dr_scan, c.ir_scan});
        for (int scan = 0; scan < 11; ++scan) expected.push_back("XSDR");
        expected.insert(expected.end(), {"XSTATE 0", "XCOMPLETE"});
        EXPECT_EQ(xsvf_commands(exported(Kind::Xsvf, options_for(c.chain, c.check), blink())), expected);
    }
}

// The full image's 450 data scans: checked, one byte a scan more than
// without checks (294 bits against 286), and the expected levels once.
TEST(XsvfExport, TheCheckedFullImageFitsA32KFlashWithRoomToSpare)
{
    for (const char* chain : {"T", "8,T,5"}) {
        SCOPED_TRACE(chain);
        const std::size_t checked = exported(Kind::Xsvf, options_for(chain, true), full224()).size();
        const std::size_t unchecked = exported(Kind::Xsvf, options_for(chain, false), full224()).size();
        EXPECT_LE(checked, 18000u);
        // A byte a data scan and one in the XTDOMASK, the XSDRTDO's expected
        // levels, and the proofs: XSIR of 255 bits (2 + 32 bytes), and
        // XSDRSIZE, XTDOMASK and XSDRTDO of 9 or 11 bits (5 + 3 + 5).
        EXPECT_EQ(checked, unchecked + 450 + 1 + 37 + 34 + 13);
    }
}

// ---- The VCD's head and tail

// The head: the declarations, clock 0's levels (TMS 1, the reset), then
// TCK alone until clock 8 takes TMS to 0 (Run-Test/Idle) and clock 9 back
// to 1 (Select-DR-Scan). The tail: the last clock's edges, TCK falling
// after it, and a last timestamp a period on.
TEST(VcdExport, HeadAndTail)
{
    const std::string vcd = vcd_of(*one_word().image);
    const std::string head = "$version quorin-inspect $end\n"
                             "$timescale 1 us $end\n"
                             "$scope module jtag $end\n"
                             "$var wire 1 ! tdi $end\n"
                             "$var wire 1 \" tdo $end\n"
                             "$var wire 1 % tck $end\n"
                             "$var wire 1 & tms $end\n"
                             "$upscope $end\n"
                             "$enddefinitions $end\n"
                             "#0\n$dumpvars\n0!\n0\"\n0%\n1&\n$end\n"
                             "#1\n1%\n#2\n0%\n#3\n1%\n#4\n0%\n#5\n1%\n#6\n0%\n#7\n1%\n#8\n0%\n#9\n1%\n#10\n0%\n"
                             "#11\n1%\n#12\n0%\n#13\n1%\n#14\n0%\n#15\n1%\n#16\n0%\n0&\n"
                             "#17\n1%\n#18\n0%\n1&\n#19\n1%\n";
    EXPECT_EQ(vcd.substr(0, head.size()), head);
    const std::string tail = "#262141\n1%\n#262142\n0%\n#262143\n1%\n#262144\n0%\n#262146\n";
    ASSERT_GE(vcd.size(), tail.size());
    EXPECT_EQ(vcd.substr(vcd.size() - tail.size()), tail);
}

// The densest image, TMS and TDI changing at every clock: every change
// written, the whole within the room the writer reserves.
TEST(VcdExport, DensestImageFitsItsRoom)
{
    auto image = std::make_unique<ClockImage>();
    image->bytes.fill(0x5A);  // TMS 1 0 1 0, TDI 0 1 0 1 in each byte's four clocks
    std::string body = "#0\n$dumpvars\n0!\n0\"\n0%\n1&\n$end\n#1\n1%\n";
    for (int c = 1; c < 131072; ++c) {
        const bool even = c % 2 == 0;
        body += "#" + std::to_string(2 * c) + "\n0%\n" + (even ? "1&\n0!\n" : "0&\n1!\n");
        body += "#" + std::to_string(2 * c + 1) + "\n1%\n";
    }
    body += "#262144\n0%\n#262146\n";
    const std::string vcd = vcd_of(*image);
    const std::size_t dump = vcd.find("#0\n");
    ASSERT_NE(dump, std::string::npos);
    EXPECT_TRUE(vcd.compare(dump, std::string::npos, body) == 0);
    EXPECT_LE(vcd.size(), vcd_room());
}

// Any image, not only a recording: levels that change at clock 1 together
// (TMS 1 to 0 and TDI 1 to 0), TDI alone at clocks 2 and 4 (held at 3),
// both across the boundary of the eight image bytes read at a time (clocks
// 31 to 33, TMS falling while TDI stays 1), and TMS at the last clock.
TEST(VcdExport, WritesEveryChangeOfAnyImage)
{
    auto image = std::make_unique<ClockImage>();
    image->bytes.fill(0);
    image->bytes[0] = 0x1D;      // clock 0: TMS 1, TDI 1; clocks 2 and 3: TDI 1
    image->bytes[7] = 0x88;      // clock 31: TMS 1, TDI 1
    image->bytes[8] = 0x01;      // clock 32: TDI 1
    image->bytes[32767] = 0x80;  // clock 131071: TMS 1
    const std::string vcd = vcd_of(*image);
    const std::string head = "#0\n$dumpvars\n1!\n0\"\n0%\n1&\n$end\n"
                             "#1\n1%\n#2\n0%\n0&\n0!\n#3\n1%\n#4\n0%\n1!\n#5\n1%\n#6\n0%\n#7\n1%\n#8\n0%\n0!\n#9\n";
    const std::size_t dump = vcd.find("#0\n");
    ASSERT_NE(dump, std::string::npos);
    EXPECT_EQ(vcd.substr(dump, head.size()), head);
    const std::string lane = "#62\n0%\n1&\n1!\n#63\n1%\n#64\n0%\n0&\n#65\n1%\n#66\n0%\n0!\n#67\n";
    const std::size_t at = vcd.find("#62\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(vcd.substr(at, lane.size()), lane);
    // Times that gain a digit or carry into their first.
    for (const char* times : {"#98\n0%\n#99\n1%\n#100\n0%\n#101\n", "#198\n0%\n#199\n1%\n#200\n0%\n#201\n",
                              "#1998\n0%\n#1999\n1%\n#2000\n0%\n#2001\n", "#9998\n0%\n#9999\n1%\n#10000\n0%\n",
                              "#199998\n0%\n#199999\n1%\n#200000\n0%\n#200001\n1%\n#200002\n"})
        EXPECT_NE(vcd.find(times), std::string::npos) << times;
    const std::string tail = "#262140\n0%\n#262141\n1%\n#262142\n0%\n1&\n#262143\n1%\n#262144\n0%\n#262146\n";
    ASSERT_GE(vcd.size(), tail.size());
    EXPECT_EQ(vcd.substr(vcd.size() - tail.size()), tail);
}

// ---- Playing times

// The moves a player's clocks are counted by, read off the TAP diagram.
TEST(TckTiming, PlayerMovesFollowTheShortestPaths)
{
    struct Case {
        TapState from;
        TapState to;
        std::int32_t clocks;
    };
    const Case cases[] = {
        {TapState::RunTestIdle, TapState::ShiftIR, 4}, {TapState::RunTestIdle, TapState::ShiftDR, 3},
        {TapState::Exit1IR, TapState::RunTestIdle, 2}, {TapState::Exit1DR, TapState::RunTestIdle, 2},
        {TapState::TestLogicReset, TapState::RunTestIdle, 1}, {TapState::ShiftDR, TapState::ShiftDR, 0},
        {TapState::PauseIR, TapState::ShiftDR, 5}, {TapState::UpdateIR, TapState::ShiftDR, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tap_state_name(c.from)) + " to " + tap_state_name(c.to));
        EXPECT_EQ(tap_path_clocks(c.from, c.to), c.clocks);
    }
    // Five clocks of TMS 1 reset from anywhere: Capture, Shift and Pause of
    // either register, the farthest, need all five.
    EXPECT_EQ(most_clocks_to_reset(), 5);
    EXPECT_EQ(PLAYER_IR_SCAN_EXTRA_CLOCKS, 6);
    EXPECT_EQ(PLAYER_DR_SCAN_EXTRA_CLOCKS, 5);
}

TEST(TckTiming, StatesTheRecordingsTimeAndEachExportsOwn)
{
    struct Case {
        const char* chain;
        bool check;
        std::uint32_t hz;
        const char* lines;
    };
    // blink: 2 instruction scans and 12 data scans. 5 + 1 + 5 reset and idle
    // clocks; 6 more an instruction scan than it shifts (Select-DR,
    // Select-IR, Capture-IR, Shift-IR; Update-IR, Run-Test/Idle), 5 a data
    // scan. Checked, the SVF's scans shift 8 check levels more: 4 + 8 and
    // 286 + 8, so 11 + 2 * 18 + 12 * 299 = 3635, and its proofs come first,
    // 263 + 6 and 9 + 5 clocks; the data proof and the preamble frame wait
    // in Pause-DR, one clock more each on its way on, and 510 1-bit scans
    // between them take 4 clocks each (Exit2-DR, Shift-DR, the bit, Pause-DR):
    // 5960. The XSVF checks only data scans,
    // 11 + 2 * 10 + 12 * 299 = 3619, and its proofs take 255 + 6 and 9 + 5:
    // 3894.
    const Case cases[] = {
        {"T", true, 1000000,
         "at TCK 1 MHz: the recording takes 131.1 ms (131072 clocks)\n"
         "at TCK 1 MHz: the SVF takes 5.960 ms (5960 clocks)\n"
         "at TCK 1 MHz: the XSVF takes 3.894 ms (3894 clocks)\n"},
        // 8 + 4 + 5 instruction bits, 2 + 286 data bits, no check levels:
        // 11 + 2 * 23 + 12 * 293.
        {"8,T,5", false, 500000,
         "at TCK 500 kHz: the recording takes 262.1 ms (131072 clocks)\n"
         "at TCK 500 kHz: the SVF takes 7.146 ms (3573 clocks)\n"
         "at TCK 500 kHz: the XSVF takes 7.146 ms (3573 clocks)\n"},
        {"T", true, 12345,
         "at TCK 12345 Hz: the recording takes 10.62 s (131072 clocks)\n"
         "at TCK 12345 Hz: the SVF takes 482.8 ms (5960 clocks)\n"
         "at TCK 12345 Hz: the XSVF takes 315.4 ms (3894 clocks)\n"},
        // 999.98 ms, 131072 clocks, rounds up into the next unit.
        {"T", true, 131075,
         "at TCK 131075 Hz: the recording takes 1.000 s (131072 clocks)\n"
         "at TCK 131075 Hz: the SVF takes 45.47 ms (5960 clocks)\n"
         "at TCK 131075 Hz: the XSVF takes 29.71 ms (3894 clocks)\n"},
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

// Four significant digits, the unit stepping up where rounding reaches 1000;
// seconds never step up.
TEST(TckTiming, DurationsInFourDigits)
{
    const struct {
        std::int64_t clocks;
        std::uint32_t hz;
        const char* text;
    } cases[] = {
        {1, 1000000, "1.000 us"},        {12346, 1000000, "12.35 ms"}, {999940, 1000000000, "999.9 us"},
        {999960, 1000000000, "1.000 ms"}, {3635, 12345, "294.5 ms"},  {999, 1, "999.0 s"},
        {1000, 1, "1000 s"},             {131072, 1, "131072 s"},      {1005, 10000, "100.5 ms"},
        // At each edge of the digits after the point: 10 and 100 of a unit.
        {10, 1000000, "10.00 us"},       {100, 1000000, "100.0 us"},   {10000, 1000000, "10.00 ms"},
        {100000, 1000000, "100.0 ms"},   {10, 1, "10.00 s"},           {100, 1, "100.0 s"},
        {9, 1, "9.000 s"},               {99, 1, "99.00 s"},
    };
    for (const auto& c : cases) {
        char text[32];
        format_duration(text, sizeof text, c.clocks, c.hz);
        EXPECT_STREQ(text, c.text) << c.clocks << " clocks at " << c.hz << " Hz";
    }
}

// The rate in the largest unit it is a whole number of, as it was most
// likely given: at each unit's edge and its multiples one up and down.
TEST(TckTiming, TheRateInTheLargestUnitItIsWholeIn)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "1 Hz"},          {999, "999 Hz"},           {1000, "1 kHz"},          {1001, "1001 Hz"},
        {999000, "999 kHz"},  {1001000, "1001 kHz"},      {999999, "999999 Hz"},    {1000000, "1 MHz"},
        {1000001, "1000001 Hz"}, {999999000, "999999 kHz"}, {4294000000u, "4294 MHz"}, {4294967000u, "4294967 kHz"},
        {4294967295u, "4294967295 Hz"},
    };
    for (const auto& [hz, rate] : cases) {
        OutBuffer out;
        put_tck_timing(out, *blink().recording, options_for("T", true, hz));
        const std::string lines(out.data, out.size);
        EXPECT_EQ(lines.substr(0, lines.find(':')), std::string("at TCK ") + rate) << hz;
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
        {"8@09602093,T@1BA00477,5", {8, 4, 5}, 1},
        {"8@-,t@xBA00477,5@0000000x", {8, 4, 5}, 1},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.text);
        Chain chain{};
        Fault why{};
        ASSERT_TRUE(parse_chain(c.text, chain, why)) << why.text.text;
        EXPECT_EQ(chain.target, c.target);
        EXPECT_EQ(std::vector<int>(chain.ir_lengths.begin(), chain.ir_lengths.begin() + chain.device_count), c.lengths);
    }
    // What each device holds after reset: not named, an IDCODE whose
    // digits under x are not compared, none.
    Chain named{};
    Fault why_named{};
    ASSERT_TRUE(parse_chain("8@09602093,T@xba0047X,5,1@-", named, why_named)) << why_named.text.text;
    EXPECT_EQ(named.idcodes[0].kind, IdcodeKind::Named);
    EXPECT_EQ(named.idcodes[0].value, 0x09602093u);
    EXPECT_EQ(named.idcodes[0].care, 0xFFFFFFFFu);
    EXPECT_EQ(named.idcodes[1].kind, IdcodeKind::Named);
    EXPECT_EQ(named.idcodes[1].value, 0x0BA00470u);
    EXPECT_EQ(named.idcodes[1].care, 0x0FFFFFF0u);
    EXPECT_EQ(named.idcodes[2].kind, IdcodeKind::Unchecked);
    EXPECT_EQ(named.idcodes[3].kind, IdcodeKind::None);
    EXPECT_TRUE(names_idcodes(named));
    EXPECT_EQ(reset_dr_length(named), 32 * 3 + 1);
    char digits[IDCODE_DIGITS + 1];
    idcode_digits(named.idcodes[1], digits);
    EXPECT_STREQ(digits, "xBA0047x");
    Chain plain{};
    ASSERT_TRUE(parse_chain("8,T,5", plain, why_named));
    EXPECT_FALSE(names_idcodes(plain));

    std::string longest = "T";
    for (int d = 1; d < MAX_CHAIN_DEVICES; ++d) longest += ",32";
    Chain chain{};
    Fault why{};
    EXPECT_TRUE(parse_chain(longest.c_str(), chain, why)) << why.text.text;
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
        {"8@0960209,T", "--chain 8@0960209,T: device 1, \"8@0960209\", names no IDCODE; give 8 hex digits after @, x "
                        "for any digit and the lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"8,T@1BA004770", "--chain 8,T@1BA004770: device 2, \"T@1BA004770\", names no IDCODE; give 8 hex digits "
                          "after @, x for any digit and the lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"T@", "--chain T@: device 1, \"T@\", names no IDCODE; give 8 hex digits after @, x for any digit and the "
               "lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"T@1BA0047G", "--chain T@1BA0047G: device 1, \"T@1BA0047G\", names no IDCODE; give 8 hex digits after @, x "
                       "for any digit and the lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"T@1BA00476", "--chain T@1BA00476: device 1, \"T@1BA00476\", names no IDCODE; give 8 hex digits after @, x "
                       "for any digit and the lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"5,T@--", "--chain 5,T@--: device 2, \"T@--\", names no IDCODE; give 8 hex digits after @, x for any digit "
                   "and the lowest bit 1 (T@xBA00477), or @- for a device without one"},
        {"@-,T", "--chain @-,T: device 1, \"@-\", is neither T nor an instruction-register length"},
        {"X@-,T", "--chain X@-,T: device 1, \"X@-\", is neither T nor an instruction-register length"},
        {"T@-,T@-", "--chain T@-,T@-: two Ts (devices 1 and 2); exactly one device is the target"},
        {"0@-,T", "--chain 0@-,T: device 1 has a zero-length instruction register"},
        {"33@-,T", "--chain 33@-,T: device 1 has an instruction register of 33 bits, more than 32"},
        {too_many, "--chain " + too_many + ": more than 32 devices"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Chain chain = target_alone();
        chain.device_count = 7;  // left alone on failure
        Fault why{};
        EXPECT_FALSE(parse_chain(text.c_str(), chain, why));
        EXPECT_EQ(why.text.text, message);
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
        Fault why{};
        EXPECT_TRUE(parse_tck(text, read, why)) << why.text.text;
        EXPECT_EQ(read, hz);
    }
}

TEST(TckValue, RefusesAnythingElseNamingTheValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "--tck '': not a frequency; give hertz as 1000000, 1M or 500k"},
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
        Fault why{};
        EXPECT_FALSE(parse_tck(text, hz, why));
        EXPECT_STREQ(why.text.text, message);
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
        Fault why{};
        ASSERT_TRUE(parse_chain(text.c_str(), chain, why)) << why.text.text;
        EXPECT_EQ(xsvf_fits(chain, text.c_str(), why), message.empty());
        if (!message.empty()) EXPECT_EQ(why.text.text, message);
    }
}

// ---- The options on quorin-inspect's command line

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The command line reaches every export option: the files are the
// hand-made ones above, and the report ends with the timing lines (one
// word: 2 instruction and 4 data scans; 3,T,2 checked shifts 9 + 8
// instruction bits and 288 + 8 data bits in the SVF, 9 and 296 in the
// XSVF: 11 + 2 * 23 + 4 * 301 = 1261 and 11 + 2 * 15 + 4 * 301 = 1245,
// and the proofs: in the SVF 263 + 6, 11 + 5, 510 1-bit scans of 4 clocks
// and one clock each for the held proof and frame, 3588; in the XSVF 255 +
// 6 and 11 + 5, 1522).
TEST(InspectExportOptions, ReachTheExportsAndTheReport)
{
    Recorded recorded(ONE_WORD_STK, "2000");
    const RunResult run = inspect(recorded.dir.path, {"--chain", "3,T,2", "--tck", "500k", "--svf", "p.svf", "--xsvf",
                                                      "p.xsvf", "--vcd", "p.vcd", "prog.s0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(recorded.dir.file("p.svf")), with_frequency(svf_chain_checked(), "FREQUENCY 500000 HZ;\n"));
    EXPECT_EQ(read_file(recorded.dir.file("p.xsvf")), xsvf_chain_checked());
    EXPECT_EQ(read_file(recorded.dir.file("p.vcd")).substr(0, 30), "$version quorin-inspect $end\n$");
    const std::string lines = "at TCK 500 kHz: the recording takes 262.1 ms (131072 clocks)\n"
                              "at TCK 500 kHz: the SVF takes 7.176 ms (3588 clocks)\n"
                              "at TCK 500 kHz: the XSVF takes 3.044 ms (1522 clocks)\n";
    ASSERT_GE(run.out.size(), lines.size());
    EXPECT_EQ(run.out.substr(run.out.size() - lines.size()), lines);

    // By default: the target alone, checked, no FREQUENCY, no timing.
    const RunResult plain = inspect(recorded.dir.path, {"--svf", "d.svf", "--xsvf", "d.xsvf", "prog.s0"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_file(recorded.dir.file("d.svf")), svf_alone_checked());
    EXPECT_EQ(read_file(recorded.dir.file("d.xsvf")), xsvf_alone_checked());
    EXPECT_EQ(plain.out.find("at TCK"), std::string::npos);

    const RunResult unchecked =
        inspect(recorded.dir.path, {"--no-check", "--svf", "n.svf", "--xsvf", "n.xsvf", "prog.s0"});
    ASSERT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_EQ(read_file(recorded.dir.file("n.svf")), svf_alone_unchecked());
    EXPECT_EQ(read_file(recorded.dir.file("n.xsvf")), xsvf_alone_unchecked());
}

// The report names every IDCODE the exports check, before the timing
// lines; without an SVF or XSVF, or without the checks, it names none.
TEST(InspectExportOptions, TheReportNamesTheIdcodesChecked)
{
    Recorded recorded(ONE_WORD_STK, "2000");
    const std::string chain = "8@09602093,T@xBA00477,5,1@-";
    const RunResult run = inspect(recorded.dir.path, {"--chain", chain, "--tck", "1M", "--svf", "p.svf", "prog.s0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string lines = "IDCODE checked after reset: device 1 09602093\n"
                              "IDCODE checked after reset: device 2 (the target) xBA00477\n"
                              "IDCODE checked after reset: device 4 none (BYPASS)\n"
                              "at TCK 1 MHz: the recording";
    EXPECT_NE(run.out.find(lines), std::string::npos) << run.out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--chain", chain, "prog.s0"},
          std::vector<std::string>{"--chain", chain, "--no-check", "--xsvf", "n.xsvf", "prog.s0"},
          std::vector<std::string>{"--chain", "8,T,5", "--svf", "q.svf", "prog.s0"}}) {
        const RunResult quiet = inspect(recorded.dir.path, args);
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.out.find("IDCODE"), std::string::npos) << quiet.out;
    }
    const RunResult bad = inspect(recorded.dir.path, {"--chain", "T@1BA0047", "--svf", "p.svf", "prog.s0"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(first_line(bad.err), "quorin-inspect: --chain T@1BA0047: device 1, \"T@1BA0047\", names no IDCODE; give 8 "
                                   "hex digits after @, x for any digit and the lowest bit 1 (T@xBA00477), or @- for a "
                                   "device without one");
}

// With --tck the SVF begins with FREQUENCY, after the opening comment.
TEST(InspectExportOptions, TckPutsFrequencyIntoTheSvf)
{
    EXPECT_EQ(exported(Kind::Svf, options_for("T", true, 1000000), one_word()),
              with_frequency(svf_alone_checked(), "FREQUENCY 1000000 HZ;\n"));
    EXPECT_EQ(exported(Kind::Svf, options_for("3,T,2", false, 4294967295u), one_word()).substr(0, 92),
              "! prog.s0 as written by quorin-inspect\nFREQUENCY 4294967295 HZ;\nENDIR IDLE;\nENDDR IDLE;\nHIR ");
}

// A checked XSVF for a chain of several devices cannot tell a board whose
// instruction bits split otherwise among them, and says so on standard
// error, once; the target alone, an SVF and an unchecked XSVF say nothing.
TEST(InspectExportOptions, AnXsvfForAChainSaysWhatItCannotCheck)
{
    Recorded recorded(ONE_WORD_STK, "2000");
    auto note_of = [](const std::string& chain) {
        return "quorin-inspect: note: an XSVF cannot check instruction scans, so on a board whose instruction "
               "registers are not those of --chain " + chain + " the target may take its first frame under another "
               "instruction; the SVF checks them\n";
    };
    const std::string note = note_of("8,T,5");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--chain", "8,T,5", "--xsvf", "p.xsvf"}, note},
        {{"--chain", "T,5", "--xsvf", "p.xsvf"}, note_of("T,5")},  // two devices, the fewest that share the scan
        {{"--chain", "8,T,5", "--svf", "p.svf", "--xsvf", "p.xsvf", "--vcd", "p.vcd"}, note},
        {{"--chain", "8,T,5", "--svf", "p.svf"}, ""},
        {{"--chain", "8,T,5", "--no-check", "--xsvf", "p.xsvf"}, ""},
        {{"--chain", "T", "--xsvf", "p.xsvf"}, ""},
        {{"--xsvf", "p.xsvf"}, ""},
    };
    for (const auto& [args, err] : cases) {
        std::vector<std::string> argv = args;
        argv.push_back("prog.s0");
        const RunResult run = inspect(recorded.dir.path, argv);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, err);
    }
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

} // namespace
