#include "export.h"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

} // namespace

std::string svf_hex(const std::string& levels)
{
    const std::size_t digits = (levels.size() + 3) / 4;
    std::string hex(digits, '0');
    for (std::size_t d = 0; d < digits; ++d) {
        int nibble = 0;
        for (std::size_t b = 0; b < 4 && 4 * d + b < levels.size(); ++b)
            if (levels[4 * d + b] == '1') nibble |= 1 << b;
        hex[digits - 1 - d] = HEX[nibble];
    }
    return hex;
}

std::string svf_of(const Recording& recording, const std::string& source)
{
    std::string svf = "! " + source + " as written by quorin-inspect\n"
                      "ENDIR IDLE;\n"
                      "ENDDR IDLE;\n"
                      "STATE RESET;\n"
                      "STATE IDLE;\n";
    for (const TapScan& scan : recording.walk.scans) {
        svf += scan.instruction ? "SIR " : "SDR ";
        svf += std::to_string(scan.levels.size()) + " TDI (" + svf_hex(scan.levels) + ");\n";
    }
    svf += "STATE RESET;\n";
    return svf;
}

std::string vcd_of(const ClockImage& image)
{
    std::string vcd = "$version quorin-inspect $end\n"
                      "$timescale 1 us $end\n"
                      "$scope module jtag $end\n"
                      "$var wire 1 ! tck $end\n"
                      "$var wire 1 \" tms $end\n"
                      "$var wire 1 # tdi $end\n"
                      "$upscope $end\n"
                      "$enddefinitions $end\n";
    bool tms = false;
    bool tdi = false;
    vcd += "#0\n$dumpvars\n0!\n0\"\n0#\n$end\n";
    // Clock c: TCK falls at 2c (levels change), rises at 2c + 1.
    for (std::int32_t clock = 0; clock < CLOCK_COUNT; ++clock) {
        vcd += "#" + std::to_string(2 * clock) + "\n";
        if (clock > 0) vcd += "0!\n";
        if (tms_at(image, clock) != tms) vcd += (tms = !tms) ? "1\"\n" : "0\"\n";
        if (tdi_at(image, clock) != tdi) vcd += (tdi = !tdi) ? "1#\n" : "0#\n";
        vcd += "#" + std::to_string(2 * clock + 1) + "\n1!\n";
    }
    vcd += "#" + std::to_string(2 * CLOCK_COUNT) + "\n0!\n";
    return vcd;
}
