#include "vcd_export.h"

#include <cstring>

#include "decimal_digits.h"

namespace {

// The wires, in declaration order: the JTAG decoder's channel order, under
// its channel names.
struct VcdWire {
    char id;
    const char* name;
};
constexpr VcdWire VCD_WIRES[] = {{'!', "tdi"}, {'"', "tdo"}, {'%', "tck"}, {'&', "tms"}};
constexpr char TDI_ID = VCD_WIRES[0].id;
constexpr char TDO_ID = VCD_WIRES[1].id;
constexpr char TCK_ID = VCD_WIRES[2].id;
constexpr char TMS_ID = VCD_WIRES[3].id;

constexpr char VCD_HEADER[] =
    "$version quorin-inspect $end\n"
    "$timescale 1 us $end\n"
    "$scope module jtag $end\n"
    "$var wire 1 ! tdi $end\n"
    "$var wire 1 \" tdo $end\n"
    "$var wire 1 % tck $end\n"
    "$var wire 1 & tms $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n"
    "$dumpvars\n";

// True when the header declares the wires of the table, in its order.
constexpr bool header_declares_the_wires()
{
    constexpr char VAR[] = "$var wire 1 ";
    std::size_t at = 0;
    for (const VcdWire& wire : VCD_WIRES) {
        for (;; ++at) {  // the next declaration
            if (VCD_HEADER[at] == '\0') return false;
            std::size_t k = 0;
            while (VAR[k] != '\0' && VCD_HEADER[at + k] == VAR[k]) ++k;
            if (VAR[k] == '\0') break;
        }
        at += sizeof VAR - 1;
        if (VCD_HEADER[at] != wire.id || VCD_HEADER[at + 1] != ' ') return false;
        at += 2;
        for (std::size_t k = 0; wire.name[k] != '\0'; ++k, ++at)
            if (VCD_HEADER[at] != wire.name[k]) return false;
        if (VCD_HEADER[at] != ' ') return false;
    }
    return true;
}
static_assert(header_declares_the_wires(), "the header declares the wires of VCD_WIRES, in order");

constexpr char VCD_DUMP_END[] = "$end\n";

// What a clock writes at its falling edge beyond TCK: the TMS and TDI
// lines that change, indexed by change_index().
struct ChangeText {
    char text[sizeof(std::uint64_t)];  // copied whole, as one word
    std::size_t size;
};
static_assert(sizeof "1&\n1!\n" - 1 <= sizeof(ChangeText::text), "both lines fit");

constexpr int change_index(bool tms, bool tdi, bool tms_changes, bool tdi_changes)
{
    return (tms_changes ? 1 : 0) | (tdi_changes ? 2 : 0) | (tms ? 4 : 0) | (tdi ? 8 : 0);
}

constexpr std::array<ChangeText, 16> make_change_texts()
{
    std::array<ChangeText, 16> texts{};
    for (int i = 0; i < 16; ++i) {
        const bool tms_changes = (i & 1) != 0;
        const bool tdi_changes = (i & 2) != 0;
        const bool tms = (i & 4) != 0;
        const bool tdi = (i & 8) != 0;
        ChangeText& change = texts[static_cast<std::size_t>(change_index(tms, tdi, tms_changes, tdi_changes))];
        if (tms_changes) {
            change.text[change.size++] = tms ? '1' : '0';
            change.text[change.size++] = TMS_ID;
            change.text[change.size++] = '\n';
        }
        if (tdi_changes) {
            change.text[change.size++] = tdi ? '1' : '0';
            change.text[change.size++] = TDI_ID;
            change.text[change.size++] = '\n';
        }
    }
    return texts;
}

constexpr std::array<ChangeText, 16> CHANGE_TEXTS = make_change_texts();

// Clock c's 4-bit change index for 16 clocks at a time: each of the four
// 16-bit masks (bit j for clock j) spread to one bit a nibble, so that a
// clock's index is the lowest nibble, shifted off as the clocks go by.
constexpr std::uint64_t spread_to_nibbles(std::uint64_t bits)
{
    bits &= 0xFFFF;
    bits = (bits | bits << 24) & 0x000000FF000000FFu;
    bits = (bits | bits << 12) & 0x000F000F000F000Fu;
    bits = (bits | bits << 6) & 0x0303030303030303u;
    return (bits | bits << 3) & 0x1111111111111111u;
}

constexpr bool spreads_one_bit_a_nibble()
{
    for (int j = 0; j < 16; ++j)
        if (spread_to_nibbles(std::uint64_t{1} << j) != std::uint64_t{1} << 4 * j) return false;
    return spread_to_nibbles(0xFFFF) == 0x1111111111111111u;
}
static_assert(spreads_one_bit_a_nibble(), "bit j lands in nibble j");

constexpr std::uint64_t change_nibbles(std::uint32_t tms_changes, std::uint32_t tdi_changes, std::uint32_t tms,
                                       std::uint32_t tdi)
{
    return spread_to_nibbles(tms_changes) * change_index(false, false, true, false) |
           spread_to_nibbles(tdi_changes) * change_index(false, false, false, true) |
           spread_to_nibbles(tms) * change_index(true, false, false, false) |
           spread_to_nibbles(tdi) * change_index(false, true, false, false);
}

// A falling edge's two lines, "#TIME\n0%\n", as 16 bytes held in two
// words, and what makes the rising edge's lines from them: the time one
// more (its last digit is even, so no carry) and "1%". The time counts up
// in its own digits rather than being formatted anew for each of the
// 262,144 edges.
constexpr std::size_t EDGE_ROOM = 16;  // the longest edge's lines, and room to copy whole words
static_assert(sizeof "#262146\n0%\n" - 1 <= EDGE_ROOM, "the last time's edge fits an edge's room");

struct Edges {
    std::uint64_t low;   // text bytes 0-7
    std::uint64_t high;  // text bytes 8-15
    std::uint64_t rising_low;
    std::uint64_t rising_high;
    std::uint64_t step;  // adds 2 to the last digit
    std::size_t digits;  // of the time, from text byte 1
    std::size_t size;    // of the two lines
};

void load_words(const char (&text)[EDGE_ROOM], std::uint64_t& low, std::uint64_t& high)
{
    std::memcpy(&low, text, sizeof low);
    std::memcpy(&high, text + sizeof low, sizeof high);
}

Edges edges_at(std::uint32_t time)
{
    char text[EDGE_ROOM] = {'#'};
    const auto n = static_cast<std::size_t>(put_decimal(text + 1, time) - (text + 1));
    const char tail[] = {'\n', '0', TCK_ID, '\n'};
    std::memcpy(text + 1 + n, tail, sizeof tail);
    char rising[EDGE_ROOM] = {};
    rising[n] = 1;      // the last digit
    rising[n + 2] = 1;  // '0' to '1'
    char step[EDGE_ROOM] = {};
    step[n] = 2;
    Edges edges{};
    load_words(text, edges.low, edges.high);
    load_words(rising, edges.rising_low, edges.rising_high);
    // The last digit of every time lies in the low word.
    static_assert(sizeof "#262146" - 1 <= sizeof edges.step, "the step in one word");
    std::memcpy(&edges.step, step, sizeof edges.step);
    edges.digits = n;
    edges.size = 1 + n + sizeof tail;
    return edges;
}

// The last digit has passed 9: carry into the digits above it, or, when
// they are all 9 (the time reaching 10, 100, ...), one digit more.
void carry(Edges& edges)
{
    char text[EDGE_ROOM];
    std::memcpy(text, &edges.low, sizeof edges.low);
    std::memcpy(text + sizeof edges.low, &edges.high, sizeof edges.high);
    text[edges.digits] = static_cast<char>(text[edges.digits] - 10);
    for (std::size_t d = edges.digits - 1; d >= 1; --d) {
        if (text[d] != '9') {
            ++text[d];
            load_words(text, edges.low, edges.high);
            return;
        }
        text[d] = '0';
    }
    std::uint32_t power = 1;
    for (std::size_t d = 0; d < edges.digits; ++d) power *= 10;
    edges = edges_at(power);
}

char* put_line(char* at, char value, char id)
{
    at[0] = value;
    at[1] = id;
    at[2] = '\n';
    return at + 3;
}

char* put_words(char* at, std::uint64_t low, std::uint64_t high)
{
    std::memcpy(at, &low, sizeof low);
    std::memcpy(at + sizeof low, &high, sizeof high);
    return at;
}

// The most one clock writes, its two edges at the longest time and both
// changes; every clock's, with room for the whole-word copies past the end.
constexpr std::size_t MAX_CLOCK_TEXT = sizeof "#262143\n0%\n1&\n1!\n#262143\n1%\n" - 1;
constexpr std::size_t BODY_ROOM = static_cast<std::size_t>(CLOCK_COUNT) * MAX_CLOCK_TEXT + 2 * EDGE_ROOM;
constexpr std::size_t VCD_ROOM = sizeof VCD_HEADER + sizeof "0!\n0\"\n0%\n0&\n" + sizeof VCD_DUMP_END + BODY_ROOM;

} // namespace

std::size_t vcd_room() { return VCD_ROOM; }

void write_vcd(const ClockImage& image, OutBuffer& out)
{
    char* const start = reserve(out, VCD_ROOM);
    if (start == nullptr) return;
    char* at = start;
    at = put_text(at, VCD_HEADER, sizeof VCD_HEADER - 1);
    const bool tms = tms_at(image, 0);
    const bool tdi = tdi_at(image, 0);
    at = put_line(at, tdi ? '1' : '0', TDI_ID);
    at = put_line(at, '0', TDO_ID);
    at = put_line(at, '0', TCK_ID);
    at = put_line(at, tms ? '1' : '0', TMS_ID);
    at = put_text(at, VCD_DUMP_END, sizeof VCD_DUMP_END - 1);
    // Clock 0's falling edge is the dump; its rising edge comes at 1.
    const Edges first = edges_at(0);
    put_words(at, first.low + first.rising_low, first.high + first.rising_high);
    at += first.size;

    // Clock c >= 1: falling edge at 2c, rising edge at 2c + 1. Levels come
    // 32 clocks at a time from a lane of eight image bytes.
    std::uint32_t time = 2;
    Edges edges = edges_at(time);
    int until_carry = 4;  // 2, 4, 6, 8, then 10
    // Clock 0's own change is never written (the dump gives its levels): it
    // follows its own levels, and so changes nothing.
    std::uint32_t previous_tms = tms;
    std::uint32_t previous_tdi = tdi;
    for (std::int32_t byte = 0; byte < IMAGE_BYTES; byte += 8) {
        const std::uint64_t lane = load_lane(&image.bytes[static_cast<std::size_t>(byte)]);
        const auto tms_levels = static_cast<std::uint32_t>(gather_tms(lane));
        const auto tdi_levels = static_cast<std::uint32_t>(gather_tdi(lane));
        // Bit j: clock j differs from the clock before it.
        const std::uint32_t tms_changes = tms_levels ^ (tms_levels << 1 | previous_tms);
        const std::uint32_t tdi_changes = tdi_levels ^ (tdi_levels << 1 | previous_tdi);
        previous_tms = tms_levels >> 31;
        previous_tdi = tdi_levels >> 31;
        for (int half = 0; half < 2; ++half) {
            const int shift = 16 * half;
            std::uint64_t nibbles = change_nibbles(tms_changes >> shift, tdi_changes >> shift, tms_levels >> shift,
                                                   tdi_levels >> shift);
            int clocks = 16;
            if (byte == 0 && half == 0) {  // clock 0 is done
                nibbles >>= 4;
                --clocks;
            }
            for (; clocks > 0; --clocks) {
                const ChangeText& change = CHANGE_TEXTS[nibbles & 15];
                nibbles >>= 4;
                put_words(at, edges.low, edges.high);
                at += edges.size;
                std::memcpy(at, change.text, sizeof change.text);
                at += change.size;
                put_words(at, edges.low + edges.rising_low, edges.high + edges.rising_high);
                at += edges.size;
                time += 2;
                edges.low += edges.step;
                if (--until_carry == 0) {
                    carry(edges);
                    until_carry = 5;
                }
            }
        }
    }
    // The last falling edge, then a period later the last timestamp.
    put_words(at, edges.low, edges.high);
    at += edges.size;
    const Edges last = edges_at(time + 2);
    put_words(at, last.low, last.high);
    at += 1 + last.digits + 1;
    out.size += static_cast<std::size_t>(at - start);
}
