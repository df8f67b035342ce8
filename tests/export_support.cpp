#include "export_support.h"

#include <gtest/gtest.h>

#include "options.h"
#include "out_buffer.h"
#include "stream_sequencer.h"
#include "svf_export.h"
#include "test_support.h"
#include "vcd_export.h"
#include "walk_support.h"
#include "xsvf_export.h"

Sample sample_of(const std::string& stk, std::uint32_t bank_address)
{
    Sample made;
    compose_stream(read_words(stk, bank_address), *made.image);
    Fault fault{};
    EXPECT_TRUE(check_recording(*made.image, *made.recording, fault)) << fault.text.text;
    return made;
}

const char ONE_WORD_STK[] = "200000000001FFFF00000006\n123456789ABC\n";

const Sample& one_word()
{
    static const Sample sample = sample_of(ONE_WORD_STK, 0x2000);
    return sample;
}

const Sample& blink()
{
    static const Sample sample = sample_of(read_file(EXAMPLES_DIR "/blink.stk"), 0x2000);
    return sample;
}

const Sample& full224()
{
    static const Sample sample = sample_of(read_file(EXAMPLES_DIR "/full224.stk"), 0x1080);
    return sample;
}

std::vector<std::string> recording_loads(const ClockImage& image)
{
    std::vector<std::string> loads;
    for (const TestScan& scan : walk_of(image).scans)
        loads.push_back((scan.instruction ? "IR " : "BOUNDARY ") + scan.levels);
    return loads;
}

const char* kind_name(Kind kind) { return kind == Kind::Svf ? "svf" : "xsvf"; }

ExportOptions options_for(const std::string& chain_text, bool check, std::uint32_t tck_hz)
{
    ExportOptions options = default_export_options();
    Fault why{};
    EXPECT_TRUE(parse_chain(chain_text.c_str(), options.chain, why)) << why.text.text;
    options.check_tdo = check;
    options.tck_hz = tck_hz;
    return options;
}

std::string exported(Kind kind, const ExportOptions& options, const Sample& sample)
{
    OutBuffer out;
    if (kind == Kind::Svf) write_svf(*sample.recording, "prog.s0", options, out);
    else write_xsvf(*sample.recording, options, out);
    EXPECT_FALSE(out.failed);
    std::string bytes(out.data, out.size);
    release(out);
    return bytes;
}

std::string vcd_of(const ClockImage& image)
{
    OutBuffer out;
    write_vcd(image, out);
    EXPECT_FALSE(out.failed);
    std::string text(out.data, out.size);
    release(out);
    return text;
}

std::string hex_with_zeros(const std::string& top, std::size_t zeros) { return top + std::string(zeros, '0'); }

std::string hex_of_levels(const std::string& levels)
{
    const char* const digits = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t group = 0; group < levels.size(); group += 4) {
        int digit = 0;
        for (std::size_t bit = 0; bit < 4 && group + bit < levels.size(); ++bit)
            if (levels[group + bit] == '1') digit |= 1 << bit;
        hex.insert(hex.begin(), digits[digit]);
    }
    return hex;
}

std::string levels_of_hex(const std::string& hex, std::size_t length)
{
    std::string levels;
    for (std::size_t d = hex.size(); d > 0; --d) {
        const char c = hex[d - 1];
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        for (int bit = 0; bit < 4; ++bit) levels += (digit >> bit & 1) ? '1' : '0';
    }
    levels.resize(length, '0');
    return levels;
}

std::string bytes_of_hex(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    for (const char c : hex)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}
