#include "frame_decode.h"

#include <array>

namespace {

constexpr FrameBits FIXED_HIGH = offsets_of(Cell::FixedHigh);
constexpr FrameBits FIXED_LOW = offsets_of(Cell::FixedLow);

// Every field cell once: its offset, which field, and the field bit it carries.
constexpr auto ADDRESS_SLOT = static_cast<std::uint8_t>(Field::Address);
constexpr auto INDEX_SLOT = static_cast<std::uint8_t>(Field::Index);
constexpr auto DATA_SLOT = static_cast<std::uint8_t>(Field::Data);

struct FieldCell {
    std::uint8_t word;   // where the offset's level lies in FrameBits
    std::uint8_t shift;
    std::uint8_t slot;   // which field
    std::uint8_t bit;    // the field bit it carries
};

constexpr int FIELD_CELLS = cell_count(Cell::Address) + cell_count(Cell::Index) + cell_count(Cell::Data);

constexpr std::array<FieldCell, FIELD_CELLS> make_field_cells()
{
    std::array<FieldCell, FIELD_CELLS> cells{};
    int n = 0;
    for (const FrameGroup& group : FRAME_LAYOUT) {
        if (field_of(group.cell) == Field::None) continue;
        for (int m = 0; m < group.count; ++m)
        {
            const int offset = group.first + m * group.step;
            cells[n++] = {static_cast<std::uint8_t>(offset / 64), static_cast<std::uint8_t>(offset % 64),
                          static_cast<std::uint8_t>(field_of(group.cell)),
                          static_cast<std::uint8_t>(group.first_bit + m * group.bit_step)};
        }
    }
    return cells;
}

constexpr std::array<FieldCell, FIELD_CELLS> FIELD_CELL_TABLE = make_field_cells();

// Counted by hand: the compiler's builtin needs a run-time helper library
// on hosts without a population-count instruction.
int count_ones(std::uint64_t x)
{
    int count = 0;
    for (; x != 0; x &= x - 1) ++count;
    return count;
}

int lowest_bit(const FrameBits& bits, int from)
{
    for (int offset = from; offset < 64 * FRAME_WORDS; ++offset)
        if (frame_level(bits, offset)) return offset;
    return -1;
}

} // namespace

int misplaced_fixed_cell(const FrameBits& levels)
{
    FrameBits wrong{};
    for (int w = 0; w < FRAME_WORDS; ++w)
        wrong[w] = (~levels[w] & FIXED_HIGH[w]) | (levels[w] & FIXED_LOW[w]);
    for (int w = 0; w < FRAME_WORDS; ++w)
        if (wrong[w] != 0) return 64 * w + __builtin_ctzll(wrong[w]);
    return -1;
}

FrameFields decode_frame(const FrameBits& levels)
{
    // Field by field without a branch a cell: the cell's level lands at its
    // field bit in that field's slot.
    std::array<std::uint64_t, static_cast<std::size_t>(Field::None)> field{};  // a slot for each field
    for (const FieldCell& cell : FIELD_CELL_TABLE) {
        const std::uint64_t level = levels[cell.word] >> cell.shift & 1;
        field[cell.slot] |= level << cell.bit;
    }
    return {frame_level(levels, BANK_SELECT_0_AT), frame_level(levels, BANK_SELECT_1_AT),
            frame_level(levels, STROBE_AT), static_cast<std::uint32_t>(field[ADDRESS_SLOT]),
            static_cast<std::uint32_t>(field[INDEX_SLOT]), field[DATA_SLOT]};
}

FrameDifference frame_difference(const FrameBits& a, const FrameBits& b)
{
    FrameBits differ{};
    int count = 0;
    for (int w = 0; w < FRAME_WORDS; ++w) {
        differ[w] = a[w] ^ b[w];
        count += count_ones(differ[w]);
    }
    const int first = lowest_bit(differ, 0);
    return {count, first, lowest_bit(differ, first + 1)};  // none after none
}
