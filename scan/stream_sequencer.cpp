#include "stream_sequencer.h"

#include "scan_frame.h"
#include "stream_layout_proofs.h"

namespace {

// Puts `pieces` in time order, the part of the stream that belongs to word
// `word`: the first for the preamble, a word's own for its cycle, the last
// for the postamble. Each frame is that word's. A shift leaves `position` on
// its own last clock, where the walk that follows begins.
template <std::size_t N>
void put_pieces(const std::array<StreamPiece, N>& pieces, std::int16_t word, const WordTable& table, ClockImage& image,
                std::int32_t& position)
{
    for (const StreamPiece& piece : pieces) {
        switch (piece.kind) {
        case PieceKind::Tms: put_tms_pattern(piece.levels, image, position); break;
        case PieceKind::Instruction: put_tdi_pattern(piece.levels, image, position); break;
        case PieceKind::Frame:
            compose_frame(word, piece.frame, table, image, position);
            break;
        }
    }
}

} // namespace

void put_preamble(const WordTable& table, ClockImage& image, std::int32_t& position)
{
    put_pieces(PREAMBLE_PIECES, 0, table, image, position);
}

void put_word_cycle(std::int16_t index, const WordTable& table, ClockImage& image, std::int32_t& position)
{
    put_pieces(WORD_CYCLE_PIECES, index, table, image, position);
}

// `index` is the last word's.
void put_postamble(std::int16_t index, const WordTable& table, ClockImage& image, std::int32_t& position)
{
    put_pieces(POSTAMBLE_PIECES, index, table, image, position);
    fill_tms_to_end(image, position);  // Select-DR, Select-IR, Test-Logic-Reset, held
}

void compose_stream(const WordTable& table, ClockImage& image)
{
    std::int32_t position = 0;
    put_preamble(table, image, position);
    const int words = count_words(table);
    for (int index = 0; index < words; ++index)
        put_word_cycle(static_cast<std::int16_t>(index), table, image, position);
    put_postamble(static_cast<std::int16_t>(words - 1), table, image, position);
}
