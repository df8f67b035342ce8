/*
 * Reads a JSON text into a tree of values by recursive descent and gives tests checked access to
 * that tree. One cursor runs through the text, and the first character of a value chooses the
 * method that reads it; arrays and objects call back for what they hold. A method that fails
 * records why and returns false, and its callers stop at once, so the tree may then be half
 * filled. The lookups report a missing member or item as a test failure and hand back a null
 * value, so a test runs on instead of crashing.
 */
#include "json_parse.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Holds the text by reference, so the string must outlive the reader. The cursor never passes the
// end of the text, which keeps the compare calls below from throwing.
struct Reader {
    const std::string& text;
    std::size_t at = 0;
    std::string error;

    // Keeps the first reason only, and returns false so that a caller can fail and return in one
    // statement.
    bool fail(const std::string& why)
    {
        if (error.empty()) error = why + " at byte " + std::to_string(at);
        return false;
    }
    void skip_space()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    // White space is skipped even when the character is not there; only a match moves the cursor
    // further.
    bool take(char c)
    {
        skip_space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // What follows the word is not looked at: in "nullx" the x is left for the caller to refuse.
    bool literal(const char* word)
    {
        const std::string w(word);
        if (text.compare(at, w.size(), w) != 0) return fail("not a value");
        at += w.size();
        return true;
    }
    bool hex4(std::uint32_t& unit)
    {
        unit = 0;
        for (int k = 0; k < 4; ++k, ++at) {
            if (at >= text.size()) return fail("a \\u escape cut short");
            const char c = text[at];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return fail("not a hex digit in a \\u escape");
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }
    // U+20AC, for example, falls in the three-byte range and becomes E2 82 AC.
    static void put_utf8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Entered with the backslash already consumed.
    bool escape(std::string& out)
    {
        if (at >= text.size()) return fail("an escape cut short");
        const char c = text[at++];
        // The two strings run in parallel: a character's place in the first is its meaning's place
        // in the second, so they must change together.
        const std::string simple = "\"\\/bfnrt";
        const std::string meant = "\"\\/\b\f\n\r\t";
        if (simple.find(c) != std::string::npos) {
            out += meant[simple.find(c)];
            return true;
        }
        if (c != 'u') return fail("an unknown escape");
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text.compare(at, 2, "\\u") != 0) return fail("a lone high surrogate");
            at += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("a high surrogate without its low one");
            // Each half carries ten bits: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E =
            // U+1D11E.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        put_utf8(out, unit);
        return true;
    }
    // Appends to what it is given, so callers pass an empty string.
    bool string(std::string& out)
    {
        if (!take('"')) return fail("not a string");
        for (;;) {
            if (at >= text.size()) return fail("a string cut short");
            // Unsigned, or bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters.
            const unsigned char c = static_cast<unsigned char>(text[at++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("a raw control character in a string");
            if (c == '\\') {
                if (!escape(out)) return false;
            } else {
                out += static_cast<char>(c);  // UTF-8 as it is (the writer under test writes ASCII)
            }
        }
    }
    // The number stays as written, so no digit is lost to rounding.
    bool number(std::string& out)
    {
        const std::size_t begin = at;
        if (at < text.size() && text[at] == '-') ++at;
        auto digits = [&] {
            const std::size_t from = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            return at - from;
        };
        const std::size_t first = at;
        const std::size_t whole = digits();
        if (whole == 0) return fail("not a value");
        // Counted after any minus sign: "0" and "-0" pass, "01" and "-01" do not.
        if (whole > 1 && text[first] == '0') return fail("a leading zero");
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (digits() == 0) return fail("no digits after a decimal point");
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (digits() == 0) return fail("no digits in an exponent");
        }
        out = text.substr(begin, at - begin);
        return true;
    }
    bool value(JsonValue& v, int depth)
    {
        // Bounds the recursion, and with it the stack: the document is depth 0, and values down to
        // depth 64 are read.
        if (depth > 64) return fail("nested too deep");
        skip_space();
        if (at >= text.size()) return fail("no value");
        const char c = text[at];
        if (c == '{') return object(v, depth);
        if (c == '[') return array(v, depth);
        if (c == '"') {
            v.type = JsonValue::Type::String;
            return string(v.text);
        }
        if (c == 't' || c == 'f') {
            v.type = JsonValue::Type::Bool;
            v.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        // The type is left alone, since a fresh value is already Null.
        if (c == 'n') return literal("null");
        v.type = JsonValue::Type::Number;
        return number(v.text);
    }
    bool array(JsonValue& v, int depth)
    {
        v.type = JsonValue::Type::Array;
        ++at;
        if (take(']')) return true;
        do {
            v.items.emplace_back();
            // A comma makes another value compulsory, so "[1,]" fails here on the bracket.
            if (!value(v.items.back(), depth + 1)) return false;
        } while (take(','));
        return take(']') || fail("no ']' or ',' after an item");
    }
    bool object(JsonValue& v, int depth)
    {
        v.type = JsonValue::Type::Object;
        ++at;
        if (take('}')) return true;
        std::set<std::string> seen;
        do {
            std::string key;
            if (!string(key)) return false;
            if (!seen.insert(key).second) return fail("the key \"" + key + "\" twice");
            if (!take(':')) return fail("no ':' after a key");
            v.members.emplace_back(key, JsonValue{});
            if (!value(v.members.back().second, depth + 1)) return false;
        } while (take(','));
        return take('}') || fail("no '}' or ',' after a member");
    }
};

// Lives as long as the program, so the lookups can return a reference to it; a further lookup on
// it fails the same way.
const JsonValue NONE{};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    for (const auto& [name, value] : members)
        if (name == key) return value;
    ADD_FAILURE() << "no member \"" << key << "\"";
    return NONE;
}

const JsonValue& JsonValue::operator[](std::size_t index) const
{
    if (index < items.size()) return items[index];
    ADD_FAILURE() << "no item " << index << " of " << items.size();
    return NONE;
}

// The expectations don't stop the test: "1.5" is reported and then read as 1, and anything but a
// number gives -1.
std::int64_t JsonValue::integer() const
{
    EXPECT_EQ(type, Type::Number);
    EXPECT_EQ(text.find_first_of(".eE"), std::string::npos) << text;
    return type == Type::Number ? std::stoll(text) : -1;
}

std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member.first);
    return names;
}

bool parse_json(const std::string& text, JsonValue& value, std::string& error)
{
    Reader reader{text};
    // The reader appends to items, members and text, so contents from an earlier parse must go
    // first.
    value = JsonValue{};
    bool ok = reader.value(value, 0);
    reader.skip_space();
    // The whole text must be used up: "1 2" reads a good value, then fails at byte 2.
    if (ok && reader.at != text.size()) ok = reader.fail("text after the document");
    error = reader.error;
    return ok;
}
