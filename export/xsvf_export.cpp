#include "xsvf_export.h"

#include <array>

#include "chain_proof.h"
#include "chain_scan.h"
#include "player_clocks.h"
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
// ScanVector holds nothing beyond its length).
std::uint8_t* put_value(std::uint8_t* at, const std::uint64_t* bits, std::int32_t length)
{
    for (std::size_t k = value_bytes(length); k-- > 0;)  // the k-th byte of the levels, the last first
        *at++ = static_cast<std::uint8_t>(bits[k / 8] >> (8 * (k % 8)));
    return at;
}

// The longest data scan an XSVF holds is the IDCODE proof of a full chain
// of IDCODE registers; a frame's scan and the BYPASS data proof are
// shorter, and any XSIR (its length byte and 255 levels at most) or
// XSDRSIZE is shorter than an XSDRTDO of it.
constexpr std::size_t LONGEST_XSVF_VALUE = value_bytes(LONGEST_RESET_SCAN_BITS);
static_assert(FRAME_LENGTH + MAX_CHAIN_DEVICES - 1 + CHECK_BITS <= LONGEST_RESET_SCAN_BITS &&
                  MAX_CHAIN_DEVICES + CHECK_BITS <= LONGEST_RESET_SCAN_BITS,
              "no data scan is longer than a full chain's IDCODEs");
// An XSDRTDO of it: the code, the levels and the expected levels.
constexpr std::size_t LONGEST_XSVF_COMMAND = 1 + 2 * LONGEST_XSVF_VALUE;
static_assert(LONGEST_XSVF_VALUE == 129 && LONGEST_XSVF_COMMAND == 259, "1032 levels, twice");
static_assert(1 + 1 + value_bytes(XSVF_MAX_IR_SCAN) <= LONGEST_XSVF_COMMAND &&
                  1 + 4 <= LONGEST_XSVF_COMMAND,
              "every other command fits");

// One command as it is being made: its code and arguments, at most the
// longest command. The bytes come last: a command that outgrew them would
// write past the whole, never into `at`.
struct XsvfBytes {
    std::uint8_t* at;
    std::uint8_t bytes[LONGEST_XSVF_COMMAND];
};

XsvfBytes command(std::uint8_t code)
{
    XsvfBytes made;
    made.at = made.bytes;
    *made.at++ = code;
    return made;
}

void put_u8(XsvfBytes& made, std::uint8_t value) { *made.at++ = value; }

void put_u32(XsvfBytes& made, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) put_u8(made, static_cast<std::uint8_t>(value >> shift));
}

void put_value(XsvfBytes& made, const ScanVector& scan, const std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits)
{
    made.at = put_value(made.at, bits.data(), scan.length);
}

void put_command(OutBuffer& out, const XsvfBytes& made)
{
    put(out, reinterpret_cast<const char*>(made.bytes), static_cast<std::size_t>(made.at - made.bytes));
}

void put_instruction(OutBuffer& out, const ScanVector& vector)
{
    XsvfBytes sir = command(XSIR);
    put_u8(sir, static_cast<std::uint8_t>(vector.length));
    put_value(sir, vector, vector.tdi);
    put_command(out, sir);
}

// The data scan length the player was last given, if any.
struct DataSize {
    bool given;
    std::int32_t length;
};

// Players size their buffers and take the mask at XSDRSIZE, and compare
// against whatever mask they hold, so both come together. The first data
// scan of a size sets the levels that the XSDRs after it expect.
void put_data(OutBuffer& out, const ScanVector& vector, bool check, DataSize& dr_size)
{
    const bool new_size = !dr_size.given || vector.length != dr_size.length;
    if (new_size) {
        dr_size = {true, vector.length};
        XsvfBytes size = command(XSDRSIZE);
        put_u32(size, static_cast<std::uint32_t>(vector.length));
        put_command(out, size);
        XsvfBytes mask = command(XTDOMASK);
        put_value(mask, vector, vector.mask);
        put_command(out, mask);
    }
    const bool with_expected = check && new_size;
    XsvfBytes sdr = command(with_expected ? XSDRTDO : XSDR);
    put_value(sdr, vector, vector.tdi);
    if (with_expected) put_value(sdr, vector, vector.tdo);
    put_command(out, sdr);
}

} // namespace

bool xsvf_fits(const Chain& chain, const char* chain_text, Fault& why)
{
    const std::int32_t length = chain_ir_length(chain);
    if (length <= XSVF_MAX_IR_SCAN) return true;
    usage_fault(why, "--chain %s: the instruction registers come to %d bits, more than the %d an XSVF instruction "
                     "scan holds",
                chain_text, static_cast<int>(length), static_cast<int>(XSVF_MAX_IR_SCAN));
    return false;
}

bool xsvf_instruction_note(const ExportOptions& options, const char* chain_text, Message& why)
{
    if (!options.check_tdo || options.chain.device_count < 2) return false;
    set_message(why, "note: an XSVF cannot check instruction scans, so on a board whose instruction registers are "
                     "not those of --chain %s the target may take its first frame under another instruction; the SVF "
                     "checks them",
                chain_text);
    return true;
}

void write_xsvf(const DecodedRecording& recording, const ExportOptions& options, OutBuffer& out)
{
    const Chain& chain = options.chain;
    const bool check = options.check_tdo;
    if (chain_ir_length(chain) > XSVF_MAX_IR_SCAN) return;

    XsvfBytes reset = command(XSTATE);
    put_u8(reset, xsvf_state(TapState::TestLogicReset));
    XsvfBytes idle = command(XSTATE);
    put_u8(idle, xsvf_state(TapState::RunTestIdle));
    XsvfBytes repeat = command(XREPEAT);
    put_u8(repeat, 0);  // a mismatch fails at once, with no second Update-DR
    XsvfBytes run_test = command(XRUNTEST);
    put_u32(run_test, 0);
    for (const XsvfBytes* made : {&reset, &idle, &repeat, &run_test}) put_command(out, *made);

    // Every device into BYPASS and the devices counted through their bypass
    // bits, before the target takes an instruction of the recording: a
    // player updates even the data scan that failed, and here that loads
    // nothing that acts.
    DataSize dr_size{};  // none yet: the first data scan gives its size
    if (check) {
        // Right after reset, before any instruction: a wrong part fails
        // here, and what the failed scan updates is its IDCODE or BYPASS.
        if (names_idcodes(chain)) put_data(out, idcode_proof(chain), true, dr_size);
        put_instruction(out, bypass_instruction_proof(chain, false));
        put_data(out, bypass_data_proof(chain), true, dr_size);
    }
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        const bool instruction = is_instruction(scan.role);
        const ScanVector vector =
            chain_scan(chain, instruction, scan.levels.data(), scan.length, {check && !instruction, false}).whole;
        if (instruction) put_instruction(out, vector);
        else put_data(out, vector, check, dr_size);
    }
    put_command(out, reset);
    put_command(out, command(XCOMPLETE));
}

std::int64_t xsvf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options)
{
    if (!options.check_tdo) return playing_clocks(recording, options.chain, {0, 0});
    return proof_playing_clocks(options.chain, false) + playing_clocks(recording, options.chain, {0, CHECK_BITS});
}
