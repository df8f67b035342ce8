#include <cstring>

#include "clock_image.h"
#include "frame_layout.h"

// A frame is built as 286 bits, one per offset, from tables that the compiler
// derives from FRAME_LAYOUT, then laid into the image a nibble per byte. The
// run lays 450 frames, so no offset is visited one at a time.

namespace {

constexpr int FRAME_WORDS = 5;  // 320 bits: the frame and up to 3 bits of phase
using FrameBits = std::array<std::uint64_t, FRAME_WORDS>;

constexpr void set_bit(FrameBits& bits, int offset)
{
    bits[offset / 64] |= std::uint64_t{1} << (offset % 64);
}

// ORs `levels` (at most 16 bits) into the frame from `offset` on.
constexpr void put_bits(FrameBits& bits, int offset, std::uint64_t levels)
{
    const int shift = offset % 64;
    bits[offset / 64] |= levels << shift;
    if (shift > 48) bits[offset / 64 + 1] |= levels >> (64 - shift);
}

constexpr FrameBits cells_of_kind(Cell cell)
{
    FrameBits bits{};
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (group.cell == cell)
            for (int m = 0; m < group.count; ++m) set_bit(bits, group.first + m * group.step);
    return bits;
}

constexpr FrameBits FIXED_HIGH = cells_of_kind(Cell::FixedHigh);

// The field cells, eight at a time: a chunk's eight cells carry the bits of
// one byte of its field, so each byte value maps to the chunk's levels, bit
// i for offset base + i.
constexpr bool is_field(Cell cell)
{
    return cell == Cell::Address || cell == Cell::Index || cell == Cell::Data;
}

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
        for (int first = 0; first < group.count; first += 8)
            for (int i = 0; i < 8; ++i)
                if (source_bit(group, first + i) / 8 != source_bit(group, first) / 8) return false;
    }
    return true;
}

static_assert(chunks_fit_the_layout(), "field groups split into whole source bytes");
constexpr std::array<FieldChunk, FIELD_CHUNKS> FIELD_CHUNK_LEVELS = make_field_chunks();

FrameBits frame_bits(const WordEntry& entry, std::int16_t index, int strobe)
{
    const std::uint64_t address = entry.address;
    const std::uint64_t table_index = static_cast<std::uint16_t>(index);
    const std::uint64_t data = std::uint64_t{entry.high_part} << 32 | entry.low_part;

    FrameBits bits = FIXED_HIGH;
    for (const FieldChunk& chunk : FIELD_CHUNK_LEVELS) {
        const std::uint64_t source = chunk.cell == Cell::Address ? address
                                   : chunk.cell == Cell::Index   ? table_index
                                                                 : data;
        put_bits(bits, chunk.base, chunk.levels[source >> (8 * chunk.source_byte) & 0xFF]);
    }
    // A strobe frame drops the strobe and the bank select of the word's bank.
    const bool drop = strobe != SETUP_FRAME;
    if (!drop || entry.bank_flag != 0) set_bit(bits, BANK_SELECT_0_AT);
    if (!drop || entry.bank_flag == 0) set_bit(bits, BANK_SELECT_1_AT);
    if (!drop) set_bit(bits, STROBE_AT);
    return bits;
}

// The frame's levels in image bytes: byte 0 is the byte of the frame's first
// clock, which lies at bit `phase` of it; each byte holds its four levels in
// the TDI nibble, eight bytes to a 64-bit lane, the first byte lowest.
constexpr int SPAN_LANES = FRAME_WORDS * 2;
constexpr std::int32_t SPAN_BYTES = SPAN_LANES * 8;
using FrameSpan = std::array<std::uint64_t, SPAN_LANES>;

// Eight nibbles of x into the low nibbles of eight bytes, the first lowest.
constexpr std::uint64_t spread_nibbles(std::uint64_t x)
{
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    return (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
}

constexpr FrameSpan span_of(const FrameBits& bits, std::int32_t phase)
{
    FrameSpan span{};
    for (int w = 0; w < FRAME_WORDS; ++w) {
        std::uint64_t word = bits[w] << phase;
        if (w > 0 && phase > 0) word |= bits[w - 1] >> (64 - phase);
        span[2 * w] = spread_nibbles(word & 0xFFFFFFFFu);
        span[2 * w + 1] = spread_nibbles(word >> 32);
    }
    return span;
}

constexpr FrameBits every_cell()
{
    FrameBits bits{};
    for (int offset = 0; offset < FRAME_LENGTH; ++offset) set_bit(bits, offset);
    return bits;
}

// The TDI bits a frame owns, by phase.
constexpr std::array<FrameSpan, CLOCKS_PER_BYTE> OWNED = {
    span_of(every_cell(), 0), span_of(every_cell(), 1), span_of(every_cell(), 2), span_of(every_cell(), 3)};

// Eight image bytes as a lane, the first byte lowest, and back.
std::uint64_t load_lane(const std::uint8_t* bytes)
{
    std::uint64_t lane = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&lane, bytes, 8);
#else
    for (int j = 7; j >= 0; --j) lane = lane << 8 | bytes[j];
#endif
    return lane;
}

void store_lane(std::uint8_t* bytes, std::uint64_t lane)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(bytes, &lane, 8);
#else
    for (int j = 0; j < 8; ++j) bytes[j] = static_cast<std::uint8_t>(lane >> (8 * j));
#endif
}

} // namespace

void compose_frame(std::int16_t index, int strobe, const WordTable& table, ClockImage& image,
                   std::int32_t& position)
{
    if (index < 0 || index >= WORD_TABLE_SIZE || position < 0) return;
    const std::int32_t phase = position % CLOCKS_PER_BYTE;
    const FrameSpan levels = span_of(frame_bits(table[index], index, strobe), phase);
    const FrameSpan& owned = OWNED[phase];

    const std::int32_t first = clock_byte(position);
    if (first + SPAN_BYTES <= IMAGE_BYTES) {
        for (int lane = 0; lane < SPAN_LANES; ++lane) {
            std::uint8_t* bytes = &image.bytes[first + 8 * lane];
            store_lane(bytes, (load_lane(bytes) & ~owned[lane]) | levels[lane]);
        }
    } else {  // the span runs past the image's end: byte by byte, up to it
        for (std::int32_t m = 0; first + m < IMAGE_BYTES; ++m) {
            const int shift = 8 * (m % 8);
            const auto own = static_cast<std::uint8_t>(owned[m / 8] >> shift);
            const auto level = static_cast<std::uint8_t>(levels[m / 8] >> shift);
            image.bytes[first + m] = static_cast<std::uint8_t>((image.bytes[first + m] & ~own) | level);
        }
    }
    position += FRAME_LENGTH - 1;
}
