// The 286 cells of a boundary-scan frame, by frame offset. Offset 0 is the
// first level shifted in, so after the scan it stands in the cell nearest
// TDO. A setup frame and a strobe frame differ only at the strobe cell and
// at the bank-select cell of the word's bank, which a strobe frame drops.
#pragma once

#include <array>
#include <cstdint>

constexpr std::int32_t FRAME_LENGTH = 286;

enum class Cell : std::uint8_t {
    FixedHigh,    // always 1
    FixedLow,     // always 0
    BankSelect0,  // 0 in the strobe frame of a bank-0 word
    BankSelect1,  // 0 in the strobe frame of a bank-1 word
    Strobe,       // 0 in a strobe frame
    Address,      // address bits 23..0
    Index,        // table index bits 7..0
    Data,         // word bits 0..47: low_part, then high_part
};

// The word field a cell carries: its address, its table index or its data;
// None for the fixed, bank-select and strobe cells. Slots 0 to 2 in that
// order, for tables indexed by field.
enum class Field : std::uint8_t { Address, Index, Data, None };

constexpr Field field_of(Cell cell)
{
    return cell == Cell::Address ? Field::Address
         : cell == Cell::Index   ? Field::Index
         : cell == Cell::Data    ? Field::Data
                                 : Field::None;
}

// Members lie at first, first + step, ...; member m carries source bit
// first_bit + m * bit_step of its field.
struct FrameGroup {
    std::int16_t first;
    std::int16_t count;
    std::int16_t step;
    Cell cell;
    std::int8_t first_bit;
    std::int8_t bit_step;
};

constexpr std::array<FrameGroup, 23> FRAME_LAYOUT = {{
    // first count step  cell               first_bit bit_step
    {   0,    3,   1,    Cell::FixedHigh,    0,  0 },
    {   3,    1,   1,    Cell::BankSelect0,  0,  0 },
    {   4,    1,   1,    Cell::BankSelect1,  0,  0 },
    {   5,    1,   1,    Cell::FixedHigh,    0,  0 },
    {   6,   24,   1,    Cell::Address,     23, -1 },  // offset 6 bit 23 .. offset 29 bit 0
    {  30,    8,   1,    Cell::FixedHigh,    0,  0 },
    {  38,    1,   1,    Cell::FixedLow,     0,  0 },
    {  39,    5,   1,    Cell::FixedHigh,    0,  0 },
    {  44,    1,   1,    Cell::FixedLow,     0,  0 },
    {  45,    8,   1,    Cell::FixedHigh,    0,  0 },
    {  53,    1,   1,    Cell::FixedLow,     0,  0 },
    {  54,    4,   1,    Cell::FixedHigh,    0,  0 },
    {  58,    1,   1,    Cell::FixedLow,     0,  0 },
    {  59,  101,   1,    Cell::FixedHigh,    0,  0 },
    { 160,    8,   2,    Cell::Index,        7, -1 },  // even 160 bit 7 .. 174 bit 0
    { 161,    8,   2,    Cell::FixedHigh,    0,  0 },  // odd 161 .. 175
    { 176,   48,   2,    Cell::FixedHigh,    0,  0 },  // even 176 .. 270
    { 177,   48,   2,    Cell::Data,         0,  1 },  // odd 177 bit 0 .. 271 bit 47
    { 272,    3,   1,    Cell::FixedHigh,    0,  0 },
    { 275,    1,   1,    Cell::Strobe,       0,  0 },
    { 276,    3,   1,    Cell::FixedHigh,    0,  0 },
    { 279,    1,   1,    Cell::FixedLow,     0,  0 },
    { 280,    6,   1,    Cell::FixedHigh,    0,  0 },
}};

// The offset of a single cell (bank select, strobe), or a group's first.
constexpr int offset_of(Cell cell)
{
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (group.cell == cell) return group.first;
    return -1;
}

constexpr int BANK_SELECT_0_AT = offset_of(Cell::BankSelect0);
constexpr int BANK_SELECT_1_AT = offset_of(Cell::BankSelect1);
constexpr int STROBE_AT = offset_of(Cell::Strobe);

// How many offsets carry `cell`.
constexpr int cell_count(Cell cell)
{
    int n = 0;
    for (const FrameGroup& group : FRAME_LAYOUT)
        if (group.cell == cell) n += group.count;
    return n;
}

// The bits of each field a frame carries: what the frame keeps of a word's
// address, of its table index and of its data's high part.
constexpr std::uint32_t field_mask(int bits) { return bits >= 32 ? ~0u : (1u << bits) - 1; }
constexpr std::uint32_t ADDRESS_MASK = field_mask(cell_count(Cell::Address));
constexpr std::uint32_t INDEX_MASK = field_mask(cell_count(Cell::Index));
constexpr std::uint32_t HIGH_PART_MASK = field_mask(cell_count(Cell::Data) - 32);
static_assert(ADDRESS_MASK == 0xFFFFFF && INDEX_MASK == 0xFF && HIGH_PART_MASK == 0xFFFF, "field widths");

// The two frames of a word. A setup frame holds both bank selects and the
// strobe at 1; the strobe frame is the same frame with the strobe and the
// bank select of the word's bank at 0.
enum class FrameKind : std::uint8_t { Setup, Strobe };

// The bank select a strobe frame drops for a word of `bank`: a table, so
// that no other bank passes for bank 1.
constexpr int BANK_SELECT_AT[] = {BANK_SELECT_0_AT, BANK_SELECT_1_AT};
constexpr int dropped_bank_select_at(int bank) { return BANK_SELECT_AT[bank]; }

// Whether `offset` holds 1 in a frame of `kind` for a word of `bank`, for
// the three cells the kinds differ at; every other cell is the same in both.
constexpr bool select_level(int offset, FrameKind kind, int bank)
{
    return kind == FrameKind::Setup || (offset != STROBE_AT && offset != dropped_bank_select_at(bank));
}

constexpr bool layout_covers_each_offset_once()
{
    std::array<int, FRAME_LENGTH> uses{};
    for (const FrameGroup& group : FRAME_LAYOUT)
        for (int m = 0; m < group.count; ++m) {
            const int offset = group.first + m * group.step;
            if (offset < 0 || offset >= FRAME_LENGTH) return false;
            ++uses[offset];
        }
    for (int n : uses)
        if (n != 1) return false;
    return true;
}

static_assert(layout_covers_each_offset_once(), "every frame offset belongs to one group");

// A cell that carries no field takes no source bit: its group names none,
// and a single cell has no step, so a row can say only what it means.
constexpr bool rows_say_only_what_they_mean()
{
    for (const FrameGroup& group : FRAME_LAYOUT) {
        if (group.count < 1 || group.step < 1) return false;
        if (field_of(group.cell) == Field::None && (group.first_bit != 0 || group.bit_step != 0)) return false;
        if (group.count == 1 && group.step != 1) return false;
    }
    return true;
}
static_assert(rows_say_only_what_they_mean(), "no row carries a column it does not use");
static_assert(cell_count(Cell::Address) == 24 && cell_count(Cell::Data) == 48 &&
                  cell_count(Cell::Index) == 8 && cell_count(Cell::FixedLow) == 5 &&
                  cell_count(Cell::FixedHigh) == 198,
              "group sizes");
