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

// Before a value or a key: the comma after the member before it, and its
// own line in a lined container.
void start_member(JsonWriter& json)
{
    if (json.after_key) {
        json.after_key = false;
        return;
    }
    if (json.depth == 0) return;
    OutBuffer& out = *json.out;
    const bool lined = json.depth <= json.lined_depth;  // the members of this container
    const bool comma = json.members[static_cast<std::size_t>(json.depth)];
    // The comma after the member before, then a space, or the line end and
    // two spaces for each level.
    const int width = lined ? (comma ? 1 : 0) + 1 + 2 * json.depth : comma ? 2 : 0;
    char* const start = reserve(out, static_cast<std::size_t>(width));
    if (start == nullptr) return;
    char* at = start;
    if (comma) {
        *at++ = ',';
        if (!lined) *at++ = ' ';
    }
    if (lined) {
        *at++ = '\n';
        for (int d = 0; d < json.depth; ++d) at = put_text(at, "  ");
    }
    json.members[static_cast<std::size_t>(json.depth)] = true;
    out.size += static_cast<std::size_t>(at - start);
}

void begin(JsonWriter& json, const char* bracket)
{
    start_member(json);
    put(*json.out, bracket);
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

void json_key(JsonWriter& json, const char* key)
{
    json_string(json, key);
    put(*json.out, ": ");
    json.after_key = true;
}

void json_string(JsonWriter& json, const char* bytes, std::size_t size)
{
    start_member(json);
    OutBuffer& out = *json.out;
    char* const start = reserve(out, 2 + JSON_ESCAPE_ROOM * size);
    if (start == nullptr) return;
    char* at = start;
    *at++ = '"';
    at = put_json_escaped(at, bytes, size);
    *at++ = '"';
    out.size += static_cast<std::size_t>(at - start);
}

void json_string(JsonWriter& json, const char* text) { json_string(json, text, std::strlen(text)); }

void json_integer(JsonWriter& json, std::int64_t value)
{
    start_member(json);
    char* const start = reserve(*json.out, MAX_SIGNED_WIDTH);
    if (start == nullptr) return;
    json.out->size += static_cast<std::size_t>(put_aligned_decimal(start, value, 0) - start);
}

void json_bool(JsonWriter& json, bool value)
{
    start_member(json);
    put(*json.out, value ? "true" : "false");
}

void json_null(JsonWriter& json)
{
    start_member(json);
    put(*json.out, "null");
}
