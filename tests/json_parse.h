// A strict JSON reader (RFC 8259) for the tests: it refuses whatever a
// parser may refuse (a trailing comma, a leading zero, a raw control
// character or a lone surrogate in a string, a duplicate key, text after
// the document), and gives strings back as the UTF-8 they stand for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    std::string text;  // a string's characters; a number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in order

    bool is_null() const { return type == Type::Null; }
    // The member `key` of an object; a failure, and null, without one.
    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](std::size_t index) const;
    std::int64_t integer() const;  // a number without fraction or exponent
    std::vector<std::string> keys() const;
};

// True with `value` for a whole document; false with `error` saying where
// it is not one.
bool parse_json(const std::string& text, JsonValue& value, std::string& error);
