#include "svf_export.h"

#include <cstdio>
#include <cstring>

#include "hex_digits.h"

namespace {

// The commands, as the file carries them.
constexpr char SVF_COMMENT_END[] = " as written by quorin-inspect\n";
constexpr char SVF_FREQUENCY[] = "FREQUENCY %u HZ;\n";
constexpr char SVF_END_STATES[] = "ENDIR IDLE;\nENDDR IDLE;\n";
constexpr char SVF_START[] = "STATE RESET;\nSTATE IDLE;\n";
constexpr char SVF_END[] = "STATE RESET;\n";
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
constexpr std::size_t PREFIX_ROOM = 16;

// Worst-case characters of one command with `length` bits: its prefix, TDI,
// TDO and MASK values and the words between them.
constexpr std::size_t command_room(std::int32_t length)
{
    return PREFIX_ROOM + 3 * ((static_cast<std::size_t>(length) + 3) / 4) + 32;
}

// `length` levels as hex, most significant digit first; the first level is
// bit 0 of the last digit. Whole bytes come from the pair table; levels past
// `length` are not shown.
char* put_svf_hex(char* at, const std::uint64_t* bits, std::int32_t length)
{
    const auto byte_at = [bits, length](std::int32_t j) {
        const auto byte = static_cast<unsigned>(bits[j / 8] >> (8 * (j % 8)) & 0xFF);
        const std::int32_t kept = length - 8 * j;
        return kept >= 8 ? byte : byte & ((1u << kept) - 1);
    };
    std::int32_t j = (length + 7) / 8 - 1;  // the top byte
    if ((length + 3) / 4 % 2 != 0) *at++ = HEX_DIGITS[byte_at(j--)];  // a top digit of its own
    for (; j >= 0; --j) at = put_text(at, &HEX_PAIRS.digits[2 * byte_at(j)], 2);
    return at;
}

char* put_prefix(char* at, const char* name, std::int32_t length)
{
    char prefix[PREFIX_ROOM];
    const int size = std::snprintf(prefix, sizeof prefix, "%s %d", name, static_cast<int>(length));
    return put_text(at, prefix, static_cast<std::size_t>(size));
}

bool any_bit(const ScanVector& scan)
{
    for (const std::uint64_t word : scan.mask)
        if (word != 0) return true;
    return false;
}

// "NAME LENGTH TDI (..)" and, when any TDO bit is checked, "TDO (..) MASK (..)".
void put_command(OutBuffer& out, const char* name, const ScanVector& scan)
{
    char* const start = reserve(out, command_room(scan.length));
    if (start == nullptr) return;
    char* at = put_prefix(start, name, scan.length);
    at = put_text(at, SVF_TDI);
    at = put_svf_hex(at, scan.tdi.data(), scan.length);
    if (any_bit(scan)) {
        at = put_text(at, SVF_TDO);
        at = put_svf_hex(at, scan.tdo.data(), scan.length);
        at = put_text(at, SVF_MASK);
        at = put_svf_hex(at, scan.mask.data(), scan.length);
    }
    at = put_text(at, SVF_CLOSE);
    out.size += static_cast<std::size_t>(at - start);
}

// A header or trailer only where there are devices to pad: a player starts
// with none, so the file for the target alone has none either.
void put_padding(OutBuffer& out, const char* name, const ScanVector& scan)
{
    if (scan.length > 0) put_command(out, name, scan);
}

void put_comment(OutBuffer& out, const char* source_name)
{
    const std::size_t size = std::strlen(source_name);
    char* const start = reserve(out, 2 + size + sizeof SVF_COMMENT_END);
    if (start == nullptr) return;
    char* at = put_text(start, "! ", 2);
    // A line end or other control character would end the comment and
    // leave the rest of the name to be read as commands.
    for (std::size_t i = 0; i < size; ++i) {
        const char c = source_name[i];
        *at++ = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    at = put_text(at, SVF_COMMENT_END);
    out.size += static_cast<std::size_t>(at - start);
}

} // namespace

void write_svf(const DecodedRecording& recording, const char* source_name, const ExportOptions& options, OutBuffer& out)
{
    const Chain& chain = options.chain;
    put_comment(out, source_name);
    if (options.tck_hz != 0) {
        char frequency[48];
        const int size = std::snprintf(frequency, sizeof frequency, SVF_FREQUENCY, options.tck_hz);
        put(out, frequency, static_cast<std::size_t>(size));
    }
    put(out, SVF_END_STATES);
    put_padding(out, SVF_HIR, ir_padding(chain, true, options.check_tdo));
    put_padding(out, SVF_TIR, ir_padding(chain, false, options.check_tdo));
    put_padding(out, SVF_HDR, dr_padding(chain, true));
    put_padding(out, SVF_TDR, dr_padding(chain, false));
    put(out, SVF_START);

    // Data scans all have the frame's length: their prefix is made once.
    char sdr_prefix[PREFIX_ROOM + sizeof SVF_TDI];
    std::size_t sdr_prefix_size = 0;
    std::int32_t sdr_length = -1;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        if (is_instruction(scan.role)) {
            put_command(out, SVF_SIR, target_instruction(scan.levels.data(), scan.length, options.check_tdo));
            continue;
        }
        if (scan.length != sdr_length) {
            sdr_length = scan.length;
            const int size =
                std::snprintf(sdr_prefix, sizeof sdr_prefix, "%s %d%s", SVF_SDR, static_cast<int>(sdr_length), SVF_TDI);
            sdr_prefix_size = static_cast<std::size_t>(size);
        }
        char* const start = reserve(out, command_room(scan.length));
        if (start == nullptr) return;
        char* at = put_text(start, sdr_prefix, sdr_prefix_size);
        at = put_svf_hex(at, scan.levels.data(), scan.length);
        at = put_text(at, SVF_CLOSE);
        out.size += static_cast<std::size_t>(at - start);
    }
    put(out, SVF_END);
}

std::int64_t svf_playing_clocks(const DecodedRecording& recording, const ExportOptions& options)
{
    return playing_clocks(recording, options.chain, 0);
}
