#include "control_escape.h"

#include <cstring>

#include "hex_digits.h"

namespace {

constexpr std::size_t ESCAPE_WIDTH = 4;  // "\xNN"

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at `at` (2 to 4 bytes: no
// overlong form, no surrogate, nothing past U+10FFFF), 0 when there is none;
// its code point in `code`.
std::size_t utf8_length(const unsigned char* at, std::size_t available, unsigned& code)
{
    const unsigned lead = at[0];
    std::size_t length = 0;
    unsigned least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (length > available) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(at[i])) return 0;
        code = code << 6 | (at[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// How the piece of text at `at` is shown: `size` bytes, kept as they are or
// each escaped.
struct Piece {
    std::size_t size;
    bool escaped;
};

// The piece at `at`, of `available` bytes at most.
Piece next_piece(const unsigned char* at, std::size_t available, ShownAs rule)
{
    const unsigned c = at[0];
    if (c < 0x20 || c == 0x7F) return {1, true};
    if (c < 0x80) return {1, false};
    if (rule == ShownAs::AsciiOnly) return {1, true};
    unsigned code = 0;
    const std::size_t length = utf8_length(at, available, code);
    if (length > 0) return {length, code < 0xA0};
    return {1, c < 0xA0};
}

std::size_t shown_width(const Piece& piece) { return piece.escaped ? ESCAPE_WIDTH * piece.size : piece.size; }

} // namespace

std::size_t show_text(const char* text, std::size_t size, ShownAs rule, char* out, std::size_t room,
                      std::size_t& taken)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t length = 0;
    taken = 0;
    while (taken < size) {
        const unsigned char* at = bytes + taken;
        const Piece piece = next_piece(at, size - taken, rule);
        if (length + shown_width(piece) >= room) break;
        for (std::size_t i = 0; i < piece.size; ++i) {
            if (!piece.escaped) {
                out[length++] = static_cast<char>(at[i]);
                continue;
            }
            out[length++] = '\\';
            out[length++] = 'x';
            out[length++] = HEX_DIGITS[at[i] >> 4];
            out[length++] = HEX_DIGITS[at[i] & 15];
        }
        taken += piece.size;
    }
    out[length] = '\0';
    return length;
}

std::size_t escaped_length(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t size = std::strlen(text);
    std::size_t length = 0;
    for (std::size_t at = 0; at < size;) {
        const Piece piece = next_piece(bytes + at, size - at, ShownAs::ControlsEscaped);
        length += shown_width(piece);
        at += piece.size;
    }
    return length;
}

std::size_t escape_controls(const char* text, char* out, std::size_t room)
{
    std::size_t taken = 0;
    return show_text(text, std::strlen(text), ShownAs::ControlsEscaped, out, room, taken);
}
