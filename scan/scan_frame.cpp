#include "scan_frame.h"

// A frame is built as 286 bits, one per offset, from tables that the compiler
// derives from FRAME_LAYOUT, then put into the image a nibble per byte. The
// run puts 450 frames, so no offset is visited one at a time.

namespace {

// ORs a chunk's `levels` into the frame from `offset` on; no chunk of the
// layout crosses a word of FrameBits (checked below).
constexpr void put_bits(FrameBits& bits, int offset, std::uint64_t levels)
{
    bits[offset / 64] |= levels << (offset % 64);
}

constexpr FrameBits FIXED_HIGH = offsets_of(Cell::FixedHigh);

// The field cells, eight at a time: a chunk's eight cells carry the bits of
// one byte of its field, so each byte value maps to the chunk's levels, bit
// i for offset base + i.
constexpr bool is_field(Cell cell) { return field_of(cell) != Field::None; }

struct FieldChunk {
    Cell cell;
    int source_byte;
    int base;
    std::array<std::uint16_t, 256> levels;
};

constexpr int count_field_chunks()
{
    int chunks = 0;
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (is_field(group.cell)) chunks += group.count / 8;
    return chunks;
}

constexpr int FIELD_CHUNKS = count_field_chunks();

constexpr int source_bit(const FrameGroup& group, int member)
{
    return group.first_bit + member * group.bit_step;
}

constexpr std::array<FieldChunk, FIELD_CHUNKS> make_field_chunks()
{
    std::array<FieldChunk, FIELD_CHUNKS> chunks{};
    int c = 0;
    for (const FrameGroup& group : FRAME_LAYOUT) {
        if (!is_field(group.cell)) continue;
        for (int first = 0; first < group.count; first += 8, ++c) {
            FieldChunk& chunk = chunks[c];
            chunk.cell = group.cell;
            chunk.source_byte = source_bit(group, first) / 8;
            chunk.base = group.first + first * group.step;
            for (int value = 0; value < 256; ++value)
                for (int i = 0; i < 8; ++i)
                    if (value >> source_bit(group, first + i) % 8 & 1)
                        chunk.levels[value] = static_cast<std::uint16_t>(chunk.levels[value] | 1u << (i * group.step));
        }
    }
    return chunks;
}

constexpr bool chunks_fit_the_layout()
{
    for (const FrameGroup& group : FRAME_LAYOUT) {
        if (!is_field(group.cell)) continue;
        if (group.count % 8 != 0 || group.step < 1 || 7 * group.step >= 16) return false;
        for (int first = 0; first < group.count; first += 8) {
            const int base = group.first + first * group.step;
            if (base % 64 + 7 * group.step >= 64) return false;  // within one word
            for (int i = 0; i < 8; ++i)
                if (source_bit(group, first + i) / 8 != source_bit(group, first) / 8) return false;
        }
    }
    return true;
}

static_assert(chunks_fit_the_layout(), "field groups split into whole source bytes, each within one word");
constexpr std::array<FieldChunk, FIELD_CHUNKS> FIELD_CHUNK_LEVELS = make_field_chunks();

inline FrameBits levels_of_frame(const WordEntry& entry, std::int16_t index, FrameKind kind)
{
    const std::uint64_t address = entry.address;
    const std::uint64_t table_index = static_cast<std::uint16_t>(index);
    const std::uint64_t data = std::uint64_t{entry.high_part} << 32 | entry.low_part;

    FrameBits bits = FIXED_HIGH;
    for (const FieldChunk& chunk : FIELD_CHUNK_LEVELS) {
        const Field field = field_of(chunk.cell);
        const std::uint64_t source = field == Field::Address ? address : field == Field::Index ? table_index : data;
        put_bits(bits, chunk.base, chunk.levels[source >> (8 * chunk.source_byte) & 0xFF]);
    }
    for (const int offset : {BANK_SELECT_0_AT, BANK_SELECT_1_AT, STROBE_AT})
        if (select_level(offset, kind, entry.bank_flag)) set_frame_level(bits, offset);
    return bits;
}

// The frame's levels in image bytes: byte 0 is the byte of the frame's first
// clock, which lies at bit `phase` of it; each byte holds its four levels in
// the TDI nibble, eight bytes to a 64-bit lane, the first byte lowest.
constexpr int SPAN_LANES = FRAME_WORDS * 2;
constexpr std::int32_t SPAN_BYTES = SPAN_LANES * 8;
using FrameSpan = std::array<std::uint64_t, SPAN_LANES>;

constexpr FrameSpan lanes_of(const FrameBits& bits, std::int32_t phase)
{
    FrameSpan span{};
    for (int w = 0; w < FRAME_WORDS; ++w) {
        std::uint64_t word = bits[w] << phase;
        if (w > 0 && phase > 0) word |= bits[w - 1] >> (64 - phase);
        span[2 * w] = spread_to_tdi(word);
        span[2 * w + 1] = spread_to_tdi(word >> 32);
    }
    return span;
}

constexpr FrameBits every_offset()
{
    FrameBits bits{};
    for (int offset = 0; offset < FRAME_LENGTH; ++offset) set_frame_level(bits, offset);
    return bits;
}

// The TDI bits a frame put at each phase covers, the rest of its span kept.
constexpr std::array<FrameSpan, CLOCKS_PER_BYTE> FRAME_TDI_BITS = {
    lanes_of(every_offset(), 0), lanes_of(every_offset(), 1), lanes_of(every_offset(), 2),
    lanes_of(every_offset(), 3)};

} // namespace

FrameBits frame_bits(const WordEntry& entry, std::int16_t index, FrameKind kind)
{
    return levels_of_frame(entry, index, kind);
}

void compose_frame(std::int16_t index, FrameKind kind, const WordTable& table, ClockImage& image,
                   std::int32_t& position)
{
    if (index < 0 || index >= WORD_TABLE_SIZE || position < 0) return;
    const std::int32_t phase = position % CLOCKS_PER_BYTE;
    const FrameSpan levels = lanes_of(levels_of_frame(table[index], index, kind), phase);
    const FrameSpan& covered = FRAME_TDI_BITS[phase];

    const std::int32_t first = clock_byte(position);
    if (first + SPAN_BYTES <= IMAGE_BYTES) {
        for (int lane = 0; lane < SPAN_LANES; ++lane) {
            std::uint8_t* bytes = &image.bytes[first + 8 * lane];
            store_lane(bytes, (load_lane(bytes) & ~covered[lane]) | levels[lane]);
        }
    } else {  // the span runs past the image's end: byte by byte, up to it
        for (std::int32_t m = 0; first + m < IMAGE_BYTES; ++m) {
            const int shift = 8 * (m % 8);
            const auto own = static_cast<std::uint8_t>(covered[m / 8] >> shift);
            const auto level = static_cast<std::uint8_t>(levels[m / 8] >> shift);
            image.bytes[first + m] = static_cast<std::uint8_t>((image.bytes[first + m] & ~own) | level);
        }
    }
    position += FRAME_LENGTH - 1;
}
