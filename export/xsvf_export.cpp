#include "xsvf_export.h"

#include <cstring>

#include "tap_states.h"

namespace {

// Command codes of the XSVF format, the subset this export writes, as
// Xilinx application note XAPP503, "SVF and XSVF File Formats for Xilinx
// Devices", numbers them (its appendix B).
enum XsvfCommand : std::uint8_t {
    XCOMPLETE = 0x00,
    XTDOMASK = 0x01,
    XSIR = 0x02,
    XSDR = 0x03,
    XRUNTEST = 0x04,
    XREPEAT = 0x07,
    XSDRSIZE = 0x08,
    XSDRTDO = 0x09,
    XSTATE = 0x12,
};

// The TAP state codes that XSTATE takes, from the same note.
struct XsvfStateCode {
    TapState state;
    std::uint8_t code;
};
constexpr XsvfStateCode XSVF_STATE_CODES[] = {
    {TapState::TestLogicReset, 0x00}, {TapState::RunTestIdle, 0x01}, {TapState::SelectDR, 0x02},
    {TapState::CaptureDR, 0x03},      {TapState::ShiftDR, 0x04},     {TapState::Exit1DR, 0x05},
    {TapState::PauseDR, 0x06},        {TapState::Exit2DR, 0x07},     {TapState::UpdateDR, 0x08},
    {TapState::SelectIR, 0x09},       {TapState::CaptureIR, 0x0A},   {TapState::ShiftIR, 0x0B},
    {TapState::Exit1IR, 0x0C},        {TapState::PauseIR, 0x0D},     {TapState::Exit2IR, 0x0E},
    {TapState::UpdateIR, 0x0F},
};
static_assert(sizeof XSVF_STATE_CODES / sizeof XSVF_STATE_CODES[0] == TAP_STATES, "a code for every state");

constexpr std::uint8_t xsvf_state(TapState state)
{
    for (const XsvfStateCode& entry : XSVF_STATE_CODES)
        if (entry.state == state) return entry.code;
    return 0xFF;
}

constexpr std::size_t value_bytes(std::int32_t length) { return (static_cast<std::size_t>(length) + 7) / 8; }

// `length` levels as a big-endian byte string: the first level is bit 0 of
// the last byte, the unused top bits of the first byte are 0 (a
// ScanVector holds nothing beyond its length). The words' bytes are
// least significant first, so the string is their bytes reversed.
std::uint8_t* put_value(std::uint8_t* at, const std::uint64_t* bits, std::int32_t length)
{
    const std::size_t bytes = value_bytes(length);
    std::uint8_t little[SCAN_VECTOR_WORDS * 8];
    std::memcpy(little, bits, (bytes + 7) / 8 * 8);
    for (std::size_t j = 0; j < bytes; ++j) at[j] = little[bytes - 1 - j];
    return at + bytes;
}

std::uint8_t* put_u32(std::uint8_t* at, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<std::uint8_t>(value >> shift);
    return at;
}

struct XsvfWriter {
    OutBuffer& out;
    std::uint8_t* at;
    std::uint8_t* start;
};

// Room for the next command; false when memory ran out.
bool begin(XsvfWriter& writer, std::size_t room)
{
    char* start = reserve(writer.out, room);
    if (start == nullptr) return false;
    writer.start = writer.at = reinterpret_cast<std::uint8_t*>(start);
    return true;
}

void end(XsvfWriter& writer) { writer.out.size += static_cast<std::size_t>(writer.at - writer.start); }

void put_command(OutBuffer& out, std::uint8_t command, std::uint8_t argument)
{
    const char bytes[] = {static_cast<char>(command), static_cast<char>(argument)};
    put(out, bytes, sizeof bytes);
}

void put_command_u32(OutBuffer& out, std::uint8_t command, std::uint32_t argument)
{
    XsvfWriter writer{out, nullptr, nullptr};
    if (!begin(writer, 5)) return;
    *writer.at++ = command;
    writer.at = put_u32(writer.at, argument);
    end(writer);
}

} // namespace

bool xsvf_fits(const Chain& chain, const char* chain_text, Message& why)
{
    const std::int32_t length = chain_ir_length(chain);
    if (length <= XSVF_MAX_IR_SCAN) return true;
    set_message(why, "--chain %s: the instruction registers come to %d bits, more than the %d an XSVF instruction "
                     "scan holds",
                chain_text, static_cast<int>(length), static_cast<int>(XSVF_MAX_IR_SCAN));
    return false;
}

void write_xsvf(const DecodedRecording& recording, const ExportOptions& options, OutBuffer& out)
{
    const Chain& chain = options.chain;
    const bool check = options.check_tdo;
    if (chain_ir_length(chain) > XSVF_MAX_IR_SCAN) return;

    put_command(out, XSTATE, xsvf_state(TapState::TestLogicReset));
    put_command(out, XSTATE, xsvf_state(TapState::RunTestIdle));
    put_command(out, XREPEAT, 0);  // a mismatch fails at once, with no second Update-DR
    put_command_u32(out, XRUNTEST, 0);

    std::int32_t dr_size = -1;
    bool expected_written = false;  // an XSDRTDO of this size has set the levels its XSDRs expect
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        const bool instruction = is_instruction(scan.role);
        const ScanVector vector =
            chain_scan(chain, instruction, scan.levels.data(), scan.length, {check && !instruction, false}).whole;
        if (instruction) {
            XsvfWriter writer{out, nullptr, nullptr};
            if (!begin(writer, 2 + value_bytes(vector.length))) return;
            *writer.at++ = XSIR;
            *writer.at++ = static_cast<std::uint8_t>(vector.length);
            writer.at = put_value(writer.at, vector.tdi.data(), vector.length);
            end(writer);
            continue;
        }
        // Players size their buffers and take the mask at XSDRSIZE, and
        // compare against whatever mask they hold, so both come together.
        if (vector.length != dr_size) {
            dr_size = vector.length;
            expected_written = false;
            put_command_u32(out, XSDRSIZE, static_cast<std::uint32_t>(dr_size));
            XsvfWriter writer{out, nullptr, nullptr};
            if (!begin(writer, 1 + value_bytes(dr_size))) return;
            *writer.at++ = XTDOMASK;
            writer.at = put_value(writer.at, vector.mask.data(), dr_size);
            end(writer);
        }
        const bool with_expected = check && !expected_written;
        XsvfWriter writer{out, nullptr, nullptr};
        if (!begin(writer, 1 + 2 * value_bytes(dr_size))) return;
        *writer.at++ = with_expected ? XSDRTDO : XSDR;
        writer.at = put_value(writer.at, vector.tdi.data(), dr_size);
        if (with_expected) writer.at = put_value(writer.at, vector.tdo.data(), dr_size);
        end(writer);
        expected_written = expected_written || with_expected;
    }
    put_command(out, XSTATE, xsvf_state(TapState::TestLogicReset));
    const char complete = static_cast<char>(XCOMPLETE);
    put(out, &complete, 1);
}

std::int64_t xsvf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options)
{
    return playing_clocks(recording, options.chain, {0, options.check_tdo ? CHECK_BITS : 0});
}
