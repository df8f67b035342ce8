#include "svf_export.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "chain_proof.h"
#include "chain_scan.h"
#include "decimal_digits.h"
#include "hex_digits.h"
#include "player_clocks.h"
#include "stream_layout.h"

namespace {

// The commands, as the file carries them.
constexpr char SVF_COMMENT_END[] = " as written by quorin-inspect\n";
constexpr char SVF_FREQUENCY[] = "FREQUENCY %u HZ;\n";
constexpr char SVF_END_STATES[] = "ENDIR IDLE;\nENDDR IDLE;\n";
constexpr char SVF_START[] = "STATE RESET;\nSTATE IDLE;\n";
constexpr char SVF_END[] = "STATE RESET;\n";
// OpenOCD runs the scans it has queued, and compares what they read, only
// in batches; it also runs them before it takes a TRST command. ABSENT
// drives no line on any player (it says the board has no TRST), so it
// decides the checks there and changes nothing else. It may come only once.
constexpr char SVF_DECIDE[] = "! the checks so far decide here, before the target takes a frame\nTRST ABSENT;\n";
// OpenOCD's svf also runs its queue right after the command that brings
// the scans queued since it last ran (SIR and SDR, checked or not) to half
// its table of 1024 checks. So the scans before the first instruction come
// to exactly that many: the IDCODE scan, the two proofs, and 1-bit data
// scans from Pause-DR to Pause-DR (through Exit2-DR and Shift-DR: no
// Capture, no Update), made while every device of the right board is in
// BYPASS and changing nothing on any board. Every check up to there is then
// decided before any instruction but BYPASS is shifted into a device.
constexpr std::int32_t OPENOCD_SVF_BATCH_SCANS = 1024 / 2;
constexpr char SVF_PAD_NOTE[] =
    "! 1-bit scans that load nothing, so that the checks above decide before the first instruction\n";
constexpr char SVF_PAD[] = "SDR 1 TDI (0);\n";
constexpr std::int32_t PAD_BITS = 1;
// It also runs its queue once that holds this many bytes of scans (1 KiB
// in the versions with the smallest buffer, 4 KiB or 1 MiB in others); a
// run there would start the count anew, so the scans before the first
// instruction must stay below it, as they do for the longest chain.
constexpr std::int32_t OPENOCD_SVF_SMALLEST_COMMIT_BYTES = 1024;
constexpr std::int32_t scan_bytes(std::int32_t bits) { return (bits + 7) / 8; }
static_assert(scan_bytes(LONGEST_RESET_SCAN_BITS) + scan_bytes(MAX_CHAIN_DEVICES * MAX_IR_LENGTH + CHECK_BITS) +
                      scan_bytes(MAX_CHAIN_DEVICES + CHECK_BITS) + OPENOCD_SVF_BATCH_SCANS * scan_bytes(PAD_BITS) <
                  OPENOCD_SVF_SMALLEST_COMMIT_BYTES,
              "the scans before the first instruction never fill OpenOCD's buffer");
// The proofs end in Pause-DR, where the pads begin and end.
constexpr char SVF_PROOF_HOLD[] = "ENDDR DRPAUSE;\n";
constexpr char SVF_IDCODE_NOTE[] = "! after reset, before any instruction: device %d%s %s%s\n";
constexpr char SVF_NO_IDCODE[] = "has no IDCODE (BYPASS after reset)";
constexpr char SVF_MUST_ANSWER[] = "must answer IDCODE ";
// The first frame ends in Pause-DR: a player that stops at its check leaves
// it shifted but never updated into the target.
constexpr char SVF_HOLD_FRAME[] = "ENDDR DRPAUSE;\n";
constexpr char SVF_FRAMES_TO_IDLE[] = "ENDDR IDLE;\n";
constexpr char SVF_TDI[] = " TDI (";
constexpr char SVF_TDO[] = ") TDO (";
constexpr char SVF_MASK[] = ") MASK (";
constexpr char SVF_CLOSE[] = ");\n";
constexpr char SVF_HIR[] = "HIR";  // instruction bits of the devices ahead of the target, shifted first
constexpr char SVF_TIR[] = "TIR";  // and of those behind it, shifted last
constexpr char SVF_HDR[] = "HDR";  // the same for data scans: one bypass bit a device
constexpr char SVF_TDR[] = "TDR";
constexpr char SVF_SIR[] = "SIR";
constexpr char SVF_SDR[] = "SDR";

// A header, a trailer or a scan command's name and length: "HIR 12", "SDR 286".
constexpr std::size_t PREFIX_ROOM = sizeof "SDR 4294967295";

// Worst-case characters of one command with `length` bits: its prefix, TDI,
// TDO and MASK values and the words between them.
constexpr std::size_t command_room(std::int32_t length)
{
    return PREFIX_ROOM + sizeof SVF_TDI + sizeof SVF_TDO + sizeof SVF_MASK + sizeof SVF_CLOSE +
           3 * ((static_cast<std::size_t>(length) + 3) / 4);
}

// `length` levels as hex, most significant digit first; the first level is
// bit 0 of the last digit. Whole bytes come from the pair table; a
// ScanVector holds nothing beyond its length, so the top digit needs no mask.
char* put_svf_hex(char* at, const std::uint64_t* bits, std::int32_t length)
{
    const auto byte_at = [bits](std::int32_t j) { return static_cast<unsigned>(bits[j / 8] >> (8 * (j % 8)) & 0xFF); };
    std::int32_t j = (length + 7) / 8 - 1;  // the top byte
    if ((length + 3) / 4 % 2 != 0) *at++ = HEX_DIGITS[byte_at(j--)];  // a top digit of its own
    for (; j >= 0; --j) at = put_text(at, &HEX_PAIRS.digits[2 * byte_at(j)], 2);
    return at;
}

// "NAME LENGTH": the command and its length in decimal.
char* put_prefix(char* at, const char* name, std::int32_t length)
{
    at = put_text(at, name);
    *at++ = ' ';
    return put_decimal(at, static_cast<std::uint32_t>(length));
}

bool any_bit(const ScanVector& scan)
{
    for (const std::uint64_t word : scan.mask)
        if (word != 0) return true;
    return false;
}

// The longest " TDO (..) MASK (..)": two values of the longest scan any
// export makes, the IDCODE scan of a full chain of IDCODE registers.
constexpr std::size_t hex_digits(std::int32_t length) { return (static_cast<std::size_t>(length) + 3) / 4; }
constexpr std::size_t CHECK_TEXT_ROOM = sizeof SVF_TDO - 1 + sizeof SVF_MASK - 1 + 2 * hex_digits(SCAN_VECTOR_BITS);
static_assert(SCAN_VECTOR_BITS == 1032 && CHECK_TEXT_ROOM == 7 + 8 + 2 * 258, "1032 levels, twice");

// A command's " TDO (..) MASK (..)", empty when it checks nothing. What a
// scan expects depends only on the chain and its length, not on its levels,
// so each kind of scan's text is made once. The text comes last: one that
// outgrew its room would write past the whole, never into `size`.
struct CheckText {
    std::size_t size;
    char text[CHECK_TEXT_ROOM];
};

// `compared`: whether the scan this part belongs to expects anything. A
// player compares a scan only when its own SIR or SDR carries TDO, so it
// carries TDO (0) MASK (0) where only the header or trailer expects levels.
CheckText check_text(const ScanVector& part, bool compared)
{
    CheckText made;
    char* at = made.text;
    if (compared) {
        at = put_text(at, SVF_TDO);
        at = put_svf_hex(at, part.tdo.data(), part.length);
        at = put_text(at, SVF_MASK);
        at = put_svf_hex(at, part.mask.data(), part.length);
    }
    made.size = static_cast<std::size_t>(at - made.text);
    return made;
}

// "NAME LENGTH TDI (..)" and its checks: every scan command and every
// header and trailer.
void put_command(OutBuffer& out, const char* name, const ScanVector& part, const CheckText& checks)
{
    char* const start = reserve(out, command_room(part.length));
    if (start == nullptr) return;
    char* at = put_prefix(start, name, part.length);
    at = put_text(at, SVF_TDI);
    at = put_svf_hex(at, part.tdi.data(), part.length);
    at = put_text(at, checks.text, checks.size);
    at = put_text(at, SVF_CLOSE);
    out.size += static_cast<std::size_t>(at - start);
}

void put_command(OutBuffer& out, const char* name, const ScanVector& part)
{
    put_command(out, name, part, check_text(part, any_bit(part)));
}

// A scan through the chain split as the player puts it together: the
// header, shifted first (the check levels, then the devices between the
// target and TDO), the target's own part, and the trailer (the devices
// between TDI and the target).
struct ScanParts {
    ScanVector header;
    ScanVector target;
    ScanVector trailer;
};

bool compared(const ScanParts& parts) { return any_bit(parts.header) || any_bit(parts.target) || any_bit(parts.trailer); }

ScanParts parts_of(const ChainScan& scan, std::int32_t length)
{
    const std::int32_t trailer_at = scan.target_at + length;
    return {scan_slice(scan.whole, 0, scan.target_at), scan_slice(scan.whole, scan.target_at, length),
            scan_slice(scan.whole, trailer_at, scan.whole.length - trailer_at)};
}

// The header and trailer depend only on the chain and the target's length,
// so they are written once, and only where there is something to shift: a
// player starts with none, so an unchecked file for the target alone has
// none.
void put_header_and_trailer(OutBuffer& out, const char* header, const char* trailer, const ScanParts& parts)
{
    if (parts.header.length > 0) put_command(out, header, parts.header);
    if (parts.trailer.length > 0) put_command(out, trailer, parts.trailer);
}

void put_headers(OutBuffer& out, const ScanParts& ir, const ScanParts& dr)
{
    put_header_and_trailer(out, SVF_HIR, SVF_TIR, ir);
    put_header_and_trailer(out, SVF_HDR, SVF_TDR, dr);
}

void put_comment(OutBuffer& out, const char* source_name)
{
    put(out, "! ");
    const std::size_t size = std::strlen(source_name);
    char* const name = reserve(out, size);
    if (name == nullptr) return;
    // A line end or other control character would end the comment and
    // leave the rest of the name to be read as commands.
    char* at = name;
    for (const char* c = source_name; *c != '\0'; ++c)
        *at++ = static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F ? '?' : *c;
    out.size += size;
    put(out, SVF_COMMENT_END);
}

// The longest note: a device of two digits, the target, without an IDCODE
// (longer than "must answer IDCODE" and its digits), and the NUL that
// snprintf ends it with.
constexpr std::size_t IDCODE_NOTE_ROOM = sizeof SVF_IDCODE_NOTE - sizeof "%d%s %s%s" + sizeof "32 (the target) " +
                                         sizeof SVF_NO_IDCODE - 1;
static_assert(sizeof SVF_NO_IDCODE > sizeof SVF_MUST_ANSWER - 1 + IDCODE_DIGITS && IDCODE_NOTE_ROOM == 97 + 1,
              "! after reset, before any instruction: device 32 (the target) has no IDCODE (BYPASS after reset)");

// What the IDCODE scan expects of each device it checks, a line each, so
// that a player's "line N" points at them.
void put_idcode_notes(OutBuffer& out, const Chain& chain)
{
    for (int d = 0; d < chain.device_count; ++d) {
        const Idcode& idcode = chain.idcodes[static_cast<std::size_t>(d)];
        if (idcode.kind == IdcodeKind::Unchecked) continue;
        char digits[IDCODE_DIGITS + 1];
        idcode_digits(idcode, digits);
        char note[IDCODE_NOTE_ROOM];
        const bool none = idcode.kind == IdcodeKind::None;
        const int size = std::snprintf(note, sizeof note, SVF_IDCODE_NOTE, d + 1, d == chain.target ? " (the target)" : "",
                                       none ? SVF_NO_IDCODE : SVF_MUST_ANSWER, none ? "" : digits);
        put(out, note, static_cast<std::size_t>(size));
    }
}

// The scans before the pads: the IDCODE scan where the chain names any,
// and the two proofs.
std::int32_t proof_scans(const Chain& chain) { return (names_idcodes(chain) ? 1 : 0) + 2; }

// Every check that can be made before the first instruction, decided
// there by every player: the IDCODE scan, the proofs, and the pads that
// bring them to OpenOCD's batch.
void put_proofs(OutBuffer& out, const Chain& chain)
{
    if (names_idcodes(chain)) {
        put_idcode_notes(out, chain);
        put_command(out, SVF_SDR, idcode_proof(chain));
    }
    put_command(out, SVF_SIR, bypass_instruction_proof(chain, true));
    put(out, SVF_PROOF_HOLD);
    put_command(out, SVF_SDR, bypass_data_proof(chain));
    put(out, SVF_PAD_NOTE);
    for (std::int32_t scans = proof_scans(chain); scans < OPENOCD_SVF_BATCH_SCANS; ++scans) put(out, SVF_PAD);
    put(out, SVF_FRAMES_TO_IDLE);
}

} // namespace

void write_svf(const DecodedRecording& recording, const char* source_name, const ExportOptions& options, OutBuffer& out)
{
    const Chain& chain = options.chain;
    const ScanChecks checks{options.check_tdo, options.check_tdo};
    put_comment(out, source_name);
    if (options.tck_hz != 0) {
        char frequency[sizeof "FREQUENCY 4294967295 HZ;\n"];
        const int size = std::snprintf(frequency, sizeof frequency, SVF_FREQUENCY, options.tck_hz);
        put(out, frequency, static_cast<std::size_t>(size));
    }
    put(out, SVF_END_STATES);
    // Every instruction and every frame has the length of the first; the
    // levels do not change what the chain adds or expects.
    const ScanVector none{};
    const std::int32_t ir_length = chain.ir_lengths[static_cast<std::size_t>(chain.target)];
    const ScanParts ir = parts_of(chain_scan(chain, true, none.tdi.data(), ir_length, checks), ir_length);
    const ScanParts dr = parts_of(chain_scan(chain, false, none.tdi.data(), FRAME_LENGTH, checks), FRAME_LENGTH);
    const CheckText ir_checks = check_text(ir.target, compared(ir));
    const CheckText dr_checks = check_text(dr.target, compared(dr));
    const bool check = options.check_tdo;
    // The proofs are scans of the whole chain, so no header may pad them.
    if (!check) put_headers(out, ir, dr);
    put(out, SVF_START);
    if (check) put_proofs(out, chain);
    if (check) put_headers(out, ir, dr);
    bool decided = !check;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        const bool instruction = is_instruction(scan.role);
        // The first frame, under the first instruction, proves the data path
        // through the target; the checks decide before it is updated.
        const bool deciding = !decided && !instruction;
        if (deciding) put(out, SVF_HOLD_FRAME);
        // The target's part of a scan is its own levels: the chain's part is in
        // the header and trailer.
        ScanVector part{};
        append_levels(part, scan.levels.data(), scan.length);
        put_command(out, instruction ? SVF_SIR : SVF_SDR, part, instruction ? ir_checks : dr_checks);
        if (deciding) {
            put(out, SVF_DECIDE);
            put(out, SVF_FRAMES_TO_IDLE);
            decided = true;
        }
    }
    put(out, SVF_END);
}

// A scan held in Pause-DR goes on to the next instruction scan from there,
// instead of through Run-Test/Idle: the data proof, and the held frame.
constexpr std::int64_t HELD_SCAN_EXTRA_CLOCKS =
    tap_path_clocks(TapState::Exit1DR, TapState::PauseDR) + tap_path_clocks(TapState::PauseDR, TapState::ShiftIR) -
    tap_path_clocks(TapState::Exit1DR, TapState::RunTestIdle) - tap_path_clocks(TapState::RunTestIdle, TapState::ShiftIR);
static_assert(HELD_SCAN_EXTRA_CLOCKS == 1, "Pause-DR, then Exit2-DR and Update-DR on the way");
// A pad: Exit2-DR and Shift-DR, its bit (the clock into Exit1-DR), and
// Pause-DR again.
constexpr std::int64_t PAD_CLOCKS =
    tap_path_clocks(TapState::PauseDR, TapState::ShiftDR) + PAD_BITS + tap_path_clocks(TapState::Exit1DR, TapState::PauseDR);
static_assert(PAD_CLOCKS == 4, "no Capture-DR and no Update-DR on the way");

std::int64_t svf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options)
{
    if (!options.check_tdo) return playing_clocks(recording, options.chain, {0, 0});
    const std::int64_t pads = OPENOCD_SVF_BATCH_SCANS - proof_scans(options.chain);
    return proof_playing_clocks(options.chain, true) + pads * PAD_CLOCKS + 2 * HELD_SCAN_EXTRA_CLOCKS +
           playing_clocks(recording, options.chain, {CHECK_BITS, CHECK_BITS});
}
