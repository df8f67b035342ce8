#include "options.h"

#include <cstring>

#include "argument_quote.h"
#include "hex_digits.h"
#include "hex_field.h"

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of digits [begin, end), or `cap` + 1 once it passes
// `cap`, so that no number of digits can overflow.
std::uint64_t capped_decimal(const char* begin, const char* end, std::uint64_t cap)
{
    std::uint64_t value = 0;
    for (const char* c = begin; c < end; ++c) {
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > cap) return cap + 1;
    }
    return value;
}

// A non-empty range: the caller refuses an empty entry first.
bool all_digits(const char* begin, const char* end)
{
    for (const char* c = begin; c < end; ++c)
        if (!is_digit(*c)) return false;
    return true;
}

// An IDCODE as an entry names it after its `@`: 8 hex digits, the most
// significant first, x for a digit that does not matter; or `-` for a
// device without one. False for anything else, and for an IDCODE whose
// lowest bit is 0, which IEEE 1149.1 sets in every IDCODE.
bool parse_idcode(const char* begin, const char* end, Idcode& idcode)
{
    // Nothing named yet: every bit 0 (each digit shifts its four in).
    Idcode named{};
    if (end - begin == 1 && *begin == '-') {
        named.kind = IdcodeKind::None;
        idcode = named;
        return true;
    }
    constexpr int DIGITS = IDCODE_LENGTH / 4;
    if (end - begin != DIGITS) return false;
    named.kind = IdcodeKind::Named;
    for (const char* c = begin; c < end; ++c) {
        named.value <<= 4;
        named.care <<= 4;
        if (*c == 'x' || *c == 'X') continue;
        const int digit = digit_value(*c);
        if (digit == NOT_A_DIGIT) return false;
        named.value |= static_cast<std::uint32_t>(digit);
        named.care |= 0xF;
    }
    if ((named.care & 1) != 0 && (named.value & 1) == 0) return false;
    idcode = named;
    return true;
}

} // namespace

bool parse_chain(const char* text, Chain& chain, Fault& why)
{
    Chain parsed{};
    parsed.target = -1;
    if (*text == '\0') {
        usage_fault(why, "--chain \"\": an empty list; give the devices from TDI, T for the target, as in 8,T,5");
        return false;
    }
    const QuotedArgument list = quote_argument(text);
    const char* entry = text;
    for (;;) {
        const char* end = std::strchr(entry, ',');
        if (end == nullptr) end = entry + std::strlen(entry);
        const int device = parsed.device_count + 1;  // counted from TDI, as users number them
        const int size = static_cast<int>(end - entry);
        if (parsed.device_count == MAX_CHAIN_DEVICES) {
            usage_fault(why, "--chain %s: more than %d devices", list.text, MAX_CHAIN_DEVICES);
            return false;
        }
        if (size == 0) {
            usage_fault(why, "--chain %s: device %d is an empty entry", list.text, device);
            return false;
        }
        const QuotedArgument shown = quote_argument(entry, static_cast<std::size_t>(size));
        // The device, then what it holds after reset.
        const char* at = static_cast<const char*>(std::memchr(entry, '@', static_cast<std::size_t>(size)));
        const char* kind_end = at != nullptr ? at : end;
        Idcode idcode{};
        if (at != nullptr && !parse_idcode(at + 1, end, idcode)) {
            usage_fault(why, "--chain %s: device %d, \"%s\", names no IDCODE; give 8 hex digits after @, x for any "
                             "digit and the lowest bit 1 (T@xBA00477), or @- for a device without one",
                        list.text, device, shown.text);
            return false;
        }
        if (kind_end - entry == 1 && (*entry == 'T' || *entry == 't')) {
            if (parsed.target >= 0) {
                usage_fault(why, "--chain %s: two Ts (devices %d and %d); exactly one device is the target", list.text,
                            parsed.target + 1, device);
                return false;
            }
            add_target(parsed);
        } else if (kind_end > entry && all_digits(entry, kind_end)) {
            const std::uint64_t value = capped_decimal(entry, kind_end, MAX_IR_LENGTH);
            if (value == 0) {
                usage_fault(why, "--chain %s: device %d has a zero-length instruction register", list.text, device);
                return false;
            }
            if (value > MAX_IR_LENGTH) {
                usage_fault(why, "--chain %s: device %d has an instruction register of %s bits, more than %d",
                            list.text, device,
                            quote_argument(entry, static_cast<std::size_t>(kind_end - entry)).text, MAX_IR_LENGTH);
                return false;
            }
            parsed.ir_lengths[static_cast<std::size_t>(parsed.device_count++)] = static_cast<std::int32_t>(value);
        } else {
            usage_fault(why, "--chain %s: device %d, \"%s\", is neither T nor an instruction-register length",
                        list.text, device, shown.text);
            return false;
        }
        parsed.idcodes[static_cast<std::size_t>(device - 1)] = idcode;
        if (*end == '\0') break;
        entry = end + 1;
    }
    if (parsed.target < 0) {
        usage_fault(why, "--chain %s: no T marks the target", list.text);
        return false;
    }
    chain = parsed;
    return true;
}

bool parse_tck(const char* text, std::uint32_t& hz, Fault& why)
{
    constexpr std::uint64_t MAX_HZ = 0xFFFFFFFFu;
    const QuotedArgument shown = quote_argument(text);
    const char* end = text;
    while (is_digit(*end)) ++end;
    std::uint64_t scale = 1;
    if (*end == 'k' || *end == 'K') scale = 1000;
    if (*end == 'M') scale = 1000000;
    const bool suffixed = scale != 1;
    if (end == text || end[suffixed ? 1 : 0] != '\0') {
        usage_fault(why, "--tck %s: not a frequency; give hertz as 1000000, 1M or 500k", shown.text);
        return false;
    }
    const std::uint64_t value = capped_decimal(text, end, MAX_HZ) * scale;
    if (value == 0) {
        usage_fault(why, "--tck %s: TCK cannot be 0 Hz", shown.text);
        return false;
    }
    if (value > MAX_HZ) {
        usage_fault(why, "--tck %s: more than %llu Hz", shown.text, static_cast<unsigned long long>(MAX_HZ));
        return false;
    }
    hz = static_cast<std::uint32_t>(value);
    return true;
}

bool is_plain_hex(const char* text)
{
    const char* digits = text;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits += 2;
    if (*digits == '\0') return false;
    std::uint64_t value = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
        const int digit = digit_value(*c);
        if (digit == NOT_A_DIGIT) return false;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return false;
    }
    // What the digits say is what quorin reads only while the whole text
    // lies within the characters it reads.
    return static_cast<std::uint32_t>(value) == parse_hex_field(text, BANK_ADDR_MAX_CHARS);
}

bool bank_misread(const char* text, Message& misread)
{
    if (is_plain_hex(text)) return false;
    set_message(misread, "--bank %s is read as 0x%X, as quorin reads BANK_ADDR; plain hex is 2000 or 0x2000",
                quote_argument(text).text, static_cast<unsigned>(parse_hex_field(text, BANK_ADDR_MAX_CHARS)));
    return true;
}

bool bank_note(const char* text, Message& note)
{
    Message misread;
    if (!bank_misread(text, misread)) return false;
    set_message(note, "note: %s", misread.text);
    return true;
}
