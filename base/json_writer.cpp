#include "json_writer.h"

#include "decimal_digits.h"
#include "hex_digits.h"

namespace {

char* put_unit(char* at, std::uint32_t unit)
{
    *at++ = '\\';
    *at++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *at++ = HEX_DIGITS[unit >> shift & 15];
    return at;
}

constexpr std::uint32_t REPLACEMENT = 0xFFFD;


// The character that starts at `bytes[0]` and how many bytes it takes; where
// they are not well-formed UTF-8 (an overlong form, a surrogate, past
// U+10FFFF, a sequence cut short), REPLACEMENT for the longest start of a
// sequence they hold (at least one byte), as Unicode recommends and
// Python's decoder does.
std::uint32_t decode_utf8(const unsigned char* bytes, std::size_t size, std::size_t& taken)
{
    taken = 1;
    const unsigned char lead = bytes[0];
    int more = 0;
    std::uint32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return REPLACEMENT;
    }
    for (int k = 1; k <= more; ++k) {
        taken = static_cast<std::size_t>(k);
        if (static_cast<std::size_t>(k) >= size) return REPLACEMENT;
        const unsigned char next = bytes[k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return REPLACEMENT;
        code = code << 6 | (next & 0x3Fu);
    }
    taken = static_cast<std::size_t>(more) + 1;
    return code;
}

// Before a value or a key, the member's start: the comma after the member
// before it, then a space, or its own line in a lined container, with two
// spaces for each level; nothing after a key or for the document itself.
// Then room for `more` bytes: where the value goes, nullptr when memory
// runs out. The member and what follows it take one room, so that neither
// asks for more than the two write. The caller ends what it wrote with
// end_member.
char* start_member(JsonWriter& json, std::size_t more)
{
    const bool none = json.after_key || json.depth == 0;
    const bool lined = json.depth <= json.lined_depth;  // the members of this container
    const bool comma = json.members[static_cast<std::size_t>(json.depth)];
    const int width = none ? 0 : lined ? (comma ? 1 : 0) + 1 + 2 * json.depth : comma ? 2 : 0;
    char* at = reserve(*json.out, static_cast<std::size_t>(width) + more);
    if (at == nullptr || none) {
        json.after_key = false;
        return at;
    }
    if (comma) {
        *at++ = ',';
        if (!lined) *at++ = ' ';
    }
    if (lined) {
        *at++ = '\n';
        for (int d = 0; d < json.depth; ++d) at = put_text(at, "  ");
    }
    json.members[static_cast<std::size_t>(json.depth)] = true;
    return at;
}

void end_member(JsonWriter& json, const char* at) { json.out->size = static_cast<std::size_t>(at - json.out->data); }

// A value of its own text: true, false, null, a bracket.
void put_word(JsonWriter& json, const char* text)
{
    const std::size_t size = std::strlen(text);
    char* const at = start_member(json, size);
    if (at != nullptr) end_member(json, put_text(at, text, size));
}

void begin(JsonWriter& json, const char* bracket)
{
    put_word(json, bracket);
    if (json.depth + 1 < JSON_MAX_DEPTH) ++json.depth;
    json.members[static_cast<std::size_t>(json.depth)] = false;
}

void end(JsonWriter& json, const char* bracket)
{
    const bool lined = json.depth <= json.lined_depth && json.members[static_cast<std::size_t>(json.depth)];
    if (json.depth > 0) --json.depth;
    if (lined) {
        put(*json.out, "\n");
        for (int d = 0; d < json.depth; ++d) put(*json.out, "  ");
    }
    put(*json.out, bracket);
    if (json.depth == 0) put(*json.out, "\n");
}

} // namespace

char* put_json_escaped(char* at, const char* bytes, std::size_t size)
{
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = text[i];
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '"' || byte == '\\') *at++ = '\\';
            *at++ = static_cast<char>(byte);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            const char* short_form = byte == '\n' ? "\\n" : byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : nullptr;
            at = short_form != nullptr ? put_text(at, short_form) : put_unit(at, byte);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        const std::uint32_t code = decode_utf8(text + i, size - i, taken);
        i += taken;
        if (code > 0xFFFF) {
            const std::uint32_t offset = code - 0x10000;
            at = put_unit(at, 0xD800 + (offset >> 10));
            at = put_unit(at, 0xDC00 + (offset & 0x3FF));
        } else {
            at = put_unit(at, code);
        }
    }
    return at;
}

JsonWriter json_writer(OutBuffer& out, int lined_depth)
{
    JsonWriter json{};
    json.out = &out;
    json.lined_depth = lined_depth;
    return json;
}

void json_begin_object(JsonWriter& json) { begin(json, "{"); }
void json_end_object(JsonWriter& json) { end(json, "}"); }
void json_begin_array(JsonWriter& json) { begin(json, "["); }
void json_end_array(JsonWriter& json) { end(json, "]"); }

namespace {

// The room a string takes at most, its quotes included.
std::size_t quoted_room(std::size_t size) { return 2 + JSON_ESCAPE_ROOM * size; }

char* put_quoted(char* at, const char* bytes, std::size_t size)
{
    *at++ = '"';
    at = put_json_escaped(at, bytes, size);
    *at++ = '"';
    return at;
}

} // namespace

// The key and the ": " after it in one room.
void json_key(JsonWriter& json, const char* key)
{
    const std::size_t size = std::strlen(key);
    char* const at = start_member(json, quoted_room(size) + 2);
    if (at != nullptr) end_member(json, put_text(put_quoted(at, key, size), ": "));
    json.after_key = true;
}

void json_string(JsonWriter& json, const char* bytes, std::size_t size)
{
    char* const at = start_member(json, quoted_room(size));
    if (at != nullptr) end_member(json, put_quoted(at, bytes, size));
}

void json_string(JsonWriter& json, const char* text) { json_string(json, text, std::strlen(text)); }

void json_integer(JsonWriter& json, std::int64_t value)
{
    char* const at = start_member(json, MAX_SIGNED_WIDTH);
    if (at != nullptr) end_member(json, put_aligned_decimal(at, value, 0));
}

void json_bool(JsonWriter& json, bool value) { put_word(json, value ? "true" : "false"); }

void json_null(JsonWriter& json) { put_word(json, "null"); }
