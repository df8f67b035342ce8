#include "clock_image.h"
#include "frame_layout.h"

namespace {

// A frame's TDI levels as they fall into the image: byte 0 is the byte of
// the frame's first clock, which lies at bit `phase` of it.
constexpr std::int32_t FRAME_SPAN_BYTES = (FRAME_LENGTH + 2 * (CLOCKS_PER_BYTE - 1)) / CLOCKS_PER_BYTE;

struct FrameSpan {
    std::array<std::uint8_t, FRAME_SPAN_BYTES> tdi;
};

constexpr void set_level(FrameSpan& span, std::int32_t clock)
{
    span.tdi[clock_byte(clock)] |= tdi_mask(clock);
}

// The fixed-high cells, or every cell (the TDI bits a frame owns).
constexpr FrameSpan frame_cells(std::int32_t phase, bool fixed_high_only)
{
    FrameSpan span{};
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (!fixed_high_only || group.cell == Cell::FixedHigh)
            for (int m = 0; m < group.count; ++m) set_level(span, phase + group.first + m * group.step);
    return span;
}

constexpr std::array<FrameSpan, CLOCKS_PER_BYTE> FIXED_HIGH = {
    frame_cells(0, true), frame_cells(1, true), frame_cells(2, true), frame_cells(3, true)};
constexpr std::array<FrameSpan, CLOCKS_PER_BYTE> FRAME_BITS = {
    frame_cells(0, false), frame_cells(1, false), frame_cells(2, false), frame_cells(3, false)};

// The field whose bits a group of cells carries, or for a single control
// cell its level in bit 0.
std::uint64_t cell_source(Cell cell, const WordEntry& entry, std::int16_t index, int strobe)
{
    const bool strobe_drops = strobe == STROBE_FRAME;
    switch (cell) {
    case Cell::BankSelect0: return strobe_drops && entry.bank_flag == 0 ? 0 : 1;
    case Cell::BankSelect1: return strobe_drops && entry.bank_flag != 0 ? 0 : 1;
    case Cell::Strobe: return strobe_drops ? 0 : 1;
    case Cell::Address: return entry.address;
    case Cell::Index: return static_cast<std::uint16_t>(index);
    case Cell::Data: return std::uint64_t{entry.high_part} << 32 | entry.low_part;
    case Cell::FixedHigh: return ~std::uint64_t{0};
    case Cell::FixedLow: return 0;
    }
    return 0;
}

} // namespace

void compose_frame(std::int16_t index, int strobe, const WordTable& table, ClockImage& image,
                   std::int32_t& position)
{
    if (index < 0 || index >= WORD_TABLE_SIZE || position < 0) return;
    const WordEntry& entry = table[index];
    const std::int32_t phase = position % CLOCKS_PER_BYTE;

    FrameSpan levels = FIXED_HIGH[phase];
    for (const FrameGroup& group : FRAME_LAYOUT) {
        if (is_fixed(group.cell)) continue;
        const std::uint64_t source = cell_source(group.cell, entry, index, strobe);
        for (int m = 0; m < group.count; ++m)
            if (source >> (group.first_bit + m * group.bit_step) & 1)
                set_level(levels, phase + group.first + m * group.step);
    }

    const std::size_t first_byte = static_cast<std::size_t>(clock_byte(position));
    const FrameSpan& owned = FRAME_BITS[phase];
    for (std::size_t m = 0; m < levels.tdi.size() && first_byte + m < image.bytes.size(); ++m) {
        std::uint8_t& byte = image.bytes[first_byte + m];
        byte = static_cast<std::uint8_t>((byte & ~owned.tdi[m]) | levels.tdi[m]);
    }
    position += FRAME_LENGTH - 1;
}
