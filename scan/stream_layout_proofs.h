// The stream's walks proved against the TAP state diagram at build time.
// Included by the composer alone, so that the proofs are compiled once and
// stay out of the layout's face.
#pragma once

#include "stream_layout.h"
#include "tap_states.h"

namespace stream_proofs {

// The walks, checked against the state diagram: the reset reaches
// Test-Logic-Reset from every state, every other walk the state it names
// from the state the piece before it left, and every shift happens in the
// Shift state of its register, leaving it only on its own last clock.
constexpr TapState walk_tms(TapState state, const char* tms)
{
    for (; *tms != '\0'; ++tms) state = next_tap_state(state, sets_level(*tms));
    return state;
}

template <std::size_t N>
constexpr bool walks_as_named(const std::array<StreamPiece, N>& pieces, TapState state, TapState ends_in)
{
    for (std::size_t p = 0; p < N; ++p) {
        const StreamPiece& piece = pieces[p];
        if (piece.kind == PieceKind::Tms) {
            state = walk_tms(state, piece.levels);
            if (state != piece.state) return false;
            continue;
        }
        // Every clock of the shift but its last holds TMS 0; the next walk's
        // first clock, its last, must hold TMS 1 to leave Shift.
        if (state != piece.state || p + 1 == N || pieces[p + 1].kind != PieceKind::Tms ||
            !sets_level(pieces[p + 1].levels[0]))
            return false;
        for (std::int32_t k = 0; k < shift_length(piece) - 1; ++k) state = next_tap_state(state, false);
    }
    return state == ends_in;
}

constexpr bool reset_from_every_state()
{
    for (int s = 0; s < TAP_STATES; ++s)
        if (walk_tms(static_cast<TapState>(s), TMS_ANY_TO_RESET) != TapState::TestLogicReset) return false;
    return true;
}

static_assert(reset_from_every_state(), "the first walk resets the TAP controller from any state");
static_assert(walks_as_named(PREAMBLE_PIECES, TapState::TestLogicReset, TapState::RunTestIdle) &&
                  walks_as_named(WORD_CYCLE_PIECES, TapState::RunTestIdle, TapState::RunTestIdle) &&
                  walks_as_named(POSTAMBLE_PIECES, TapState::RunTestIdle, TapState::RunTestIdle),
              "every walk reaches the state it names");

} // namespace stream_proofs
