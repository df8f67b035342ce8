#include "xsvf_export.h"

#include <cstring>

#include "tap_states.h"

namespace {

// Command codes of the XSVF format, the subset this export writes.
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

// XSTATE numbers the TAP states in IEEE 1149.1's usual order, the order of
// TapState.
constexpr std::uint8_t xsvf_state(TapState state) { return static_cast<std::uint8_t>(state); }
static_assert(xsvf_state(TapState::TestLogicReset) == 0x00 && xsvf_state(TapState::RunTestIdle) == 0x01 &&
                  xsvf_state(TapState::ShiftDR) == 0x04 && xsvf_state(TapState::UpdateIR) == 0x0F,
              "XSTATE codes are TapState values");

// The levels shifted ahead of a data scan's own when TDO is checked, first
// shifted in bit 0. Both levels, and no shift by one clock of it equals it
// over the checked bits, so a TDO stuck at either level and a chain one bit
// longer or shorter all fail.
constexpr std::uint64_t XSVF_CHECK_PATTERN = 0xC5;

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

// The data scan through the chain as a player shifts it: the check levels
// (when checking) first, then the bypass bits of the devices ahead of the
// target, the target's levels, the bypass bits of those behind it.
void data_scan(const Chain& chain, const RecordedScan& scan, bool check, const ScanVector& ahead,
               const ScanVector& behind, ScanVector& vector)
{
    vector = ScanVector{};
    if (check) append_levels(vector, &XSVF_CHECK_PATTERN, XSVF_CHECK_BITS);
    append_vector(vector, ahead);
    append_levels(vector, scan.levels.data(), scan.length);
    append_vector(vector, behind);
    if (check) {
        // The check levels leave at TDO once the whole chain has shifted past.
        const std::int32_t at = chain_dr_length(chain, scan.length);
        for (std::int32_t k = 0; k < XSVF_CHECK_BITS; ++k) {
            if (XSVF_CHECK_PATTERN >> k & 1) set_vector_bit(vector.tdo, at + k);
            set_vector_bit(vector.mask, at + k);
        }
    }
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
    const std::int32_t ir_length = chain_ir_length(chain);
    if (ir_length > XSVF_MAX_IR_SCAN) return;

    put_command(out, XSTATE, xsvf_state(TapState::TestLogicReset));
    put_command(out, XSTATE, xsvf_state(TapState::RunTestIdle));
    put_command(out, XREPEAT, 0);  // a mismatch fails at once, with no second Update-DR
    put_command_u32(out, XRUNTEST, 0);

    const ScanVector ir_ahead = ir_padding(chain, true, check);
    const ScanVector ir_behind = ir_padding(chain, false, check);
    const ScanVector dr_ahead = dr_padding(chain, true);
    const ScanVector dr_behind = dr_padding(chain, false);
    std::int32_t dr_size = -1;
    ScanVector vector;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        if (is_instruction(scan.role)) {
            vector = ir_ahead;
            append_vector(vector, target_instruction(scan.levels.data(), scan.length, check));
            append_vector(vector, ir_behind);
            XsvfWriter writer{out, nullptr, nullptr};
            if (!begin(writer, 2 + value_bytes(vector.length))) return;
            *writer.at++ = XSIR;
            *writer.at++ = static_cast<std::uint8_t>(vector.length);
            writer.at = put_value(writer.at, vector.tdi.data(), vector.length);
            end(writer);
            continue;
        }
        data_scan(chain, scan, check, dr_ahead, dr_behind, vector);
        // Players size their buffers and take the mask at XSDRSIZE, and
        // compare against whatever mask they hold, so both come together.
        if (vector.length != dr_size) {
            dr_size = vector.length;
            put_command_u32(out, XSDRSIZE, static_cast<std::uint32_t>(dr_size));
            XsvfWriter writer{out, nullptr, nullptr};
            if (!begin(writer, 1 + value_bytes(dr_size))) return;
            *writer.at++ = XTDOMASK;
            writer.at = put_value(writer.at, vector.mask.data(), dr_size);
            end(writer);
        }
        XsvfWriter writer{out, nullptr, nullptr};
        if (!begin(writer, 1 + 2 * value_bytes(dr_size))) return;
        *writer.at++ = check ? XSDRTDO : XSDR;
        writer.at = put_value(writer.at, vector.tdi.data(), dr_size);
        if (check) writer.at = put_value(writer.at, vector.tdo.data(), dr_size);
        end(writer);
    }
    put_command(out, XSTATE, xsvf_state(TapState::TestLogicReset));
    const char complete = static_cast<char>(XCOMPLETE);
    put(out, &complete, 1);
}

std::int64_t xsvf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options)
{
    return playing_clocks(recording, options.chain, options.check_tdo ? XSVF_CHECK_BITS : 0);
}
