// A JSON document (RFC 8259) written into an output buffer as it is built,
// for reports that scripts read. Every string comes out escaped to ASCII:
// '"', '\' and every control character (C0, DEL and C1) as an escape, every
// other character beyond ASCII as \uXXXX (two, a surrogate pair, above
// U+FFFF), and bytes that are not well-formed UTF-8 as U+FFFD, one for
// each longest start of a sequence (Unicode's recommended practice, which
// Python's decoder follows), so that any name, whatever bytes it holds, is
// a valid string and no byte of it reaches a terminal raw.
//
// The members of the containers down to `lined_depth` (1: the outermost
// container's) each take a line of its own, indented two spaces a level;
// deeper containers are written on one line. The caller writes a
// well-formed sequence (a key before each value in an object, every
// container closed, no deeper than JSON_MAX_DEPTH - 1); the writer adds the
// commas and the line end after the document. It asks its buffer for the
// room of what it writes, and for a string or an integer the most that its
// bytes or its value can take, so that the buffer moves only when that
// does not fit (out_buffer.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "out_buffer.h"

constexpr int JSON_MAX_DEPTH = 8;

struct JsonWriter {
    OutBuffer* out;
    int lined_depth;
    int depth;
    bool after_key;                             // the next value is a key's
    std::array<bool, JSON_MAX_DEPTH> members;   // at each depth: a member written already
};

JsonWriter json_writer(OutBuffer& out, int lined_depth);

void json_begin_object(JsonWriter& json);
void json_end_object(JsonWriter& json);
void json_begin_array(JsonWriter& json);
void json_end_array(JsonWriter& json);
void json_key(JsonWriter& json, const char* key);
void json_string(JsonWriter& json, const char* bytes, std::size_t size);
void json_string(JsonWriter& json, const char* text);  // NUL-terminated
void json_integer(JsonWriter& json, std::int64_t value);
void json_bool(JsonWriter& json, bool value);
void json_null(JsonWriter& json);

// `size` bytes escaped as a JSON string's content, without the quotes, at
// most JSON_ESCAPE_ROOM characters a byte (\u00XX, or \uFFFD for a byte
// that is not UTF-8; a surrogate pair is 12 for four bytes).
constexpr std::size_t JSON_ESCAPE_ROOM = 6;
char* put_json_escaped(char* at, const char* bytes, std::size_t size);
