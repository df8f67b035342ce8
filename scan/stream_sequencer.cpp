#include "stream_sequencer.h"

#include "scan_frame.h"

namespace {

// Lays `pieces` in time order; every frame is entry `index`'s. A shift leaves
// `position` on its own last clock, where the walk that follows begins.
template <std::size_t N>
void lay_pieces(const std::array<StreamPiece, N>& pieces, std::int16_t index, const WordTable& table,
                ClockImage& image, std::int32_t& position)
{
    for (const StreamPiece& piece : pieces) {
        switch (piece.kind) {
        case PieceKind::Tms: put_tms_pattern(piece.levels, image, position); break;
        case PieceKind::Instruction: put_tdi_pattern(piece.levels, image, position); break;
        case PieceKind::Frame: compose_frame(index, piece.frame, table, image, position); break;
        }
    }
}

} // namespace

// The preamble frame is entry 0's setup frame, whatever the table holds.
void emit_preamble(const WordTable& table, ClockImage& image, std::int32_t& position)
{
    lay_pieces(PREAMBLE_PIECES, 0, table, image, position);
}

void emit_word_cycle(std::int16_t index, const WordTable& table, ClockImage& image, std::int32_t& position)
{
    lay_pieces(WORD_CYCLE_PIECES, index, table, image, position);
}

void emit_postamble(std::int16_t index, const WordTable& table, ClockImage& image, std::int32_t& position)
{
    lay_pieces(POSTAMBLE_PIECES, index, table, image, position);
    fill_tms_to_end(image, position);  // Select-DR, Select-IR, Test-Logic-Reset, held
}

void compose_stream(const WordTable& table, ClockImage& image)
{
    std::int32_t position = 0;
    emit_preamble(table, image, position);
    const int words = count_words(table);
    for (int index = 0; index < words; ++index)
        emit_word_cycle(static_cast<std::int16_t>(index), table, image, position);
    emit_postamble(static_cast<std::int16_t>(words - 1), table, image, position);
}
